-- Makes a session for scripts/ardour-exports.sh: one MIDI track per sound named in
-- MV_SOUNDS (separated by "|"), each with the instrument, a MIDI region of notes and that
-- factory sound loaded, then the parameters of MV_PARAMS ("Name=value|Name=value", the
-- plug-in's control names without their group's colon) set through the host, and saves it
-- after MV_SAVE_DELAY seconds of the engine running (0: at once).
--
-- The host's scripting has no call that makes a MIDI region, so the session is saved with
-- its empty tracks, a standard MIDI file of notes is written for each track into the
-- session's own folder of MIDI files, the state file names it as a region of the track's
-- playlist, and the session is opened again before anything is set on the instrument.

local dir = assert(os.getenv("MV_DIR"), "MV_DIR")
local name = assert(os.getenv("MV_NAME"), "MV_NAME")
local uri = "urn:dravo-audio:mirovel"
local rate = 48000
local bpm = 120
local beats = 8
local function split(text)
  local out = {}
  for part in string.gmatch(text or "", "[^|]+") do
    out[#out + 1] = part
  end
  return out
end
local sounds = split(assert(os.getenv("MV_SOUNDS"), "MV_SOUNDS"))
local params = {}
for _, pair in ipairs(split(os.getenv("MV_PARAMS"))) do
  local key, value = string.match(pair, "^(.-)=(.*)$")
  params[#params + 1] = { key = key, value = tonumber(value) }
end
local save_delay = tonumber(os.getenv("MV_SAVE_DELAY") or "0")

-- An error, not os.exit: the host's engine threads still run the open session, and its
-- exit handlers would free the plug-in world under them. The interpreter closes the session
-- and exits 1.
local function fail(message)
  error("make-session: " .. message, 0)
end

local function read(path)
  local f = assert(io.open(path, "rb"))
  local text = f:read("a")
  f:close()
  return text
end

local function write(path, text)
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end

-- A type 0 standard MIDI file at 480 ticks a beat: per track a chord, then a short line, so
-- that every sound holds, moves and releases inside the region; the track's number shifts
-- the pitches so that no two tracks play quite the same notes.
local ppq = 480
local function midi_file(track)
  local events = {}
  local function note(beat, length, key, velocity)
    events[#events + 1] = { tick = math.floor(beat * ppq), bytes = string.char(0x90, key, velocity) }
    events[#events + 1] = { tick = math.floor((beat + length) * ppq), bytes = string.char(0x80, key, 0) }
  end
  local root = 48 + (track - 1) % 12
  for _, offset in ipairs({ 0, 4, 7 }) do
    note(0, 3.5, root + offset, 100)
  end
  for i, offset in ipairs({ 12, 14, 16, 19, 16, 12, 7, 0 }) do
    note(3.5 + (i - 1) * 0.5, 0.45, root + offset, 80 + i * 4)
  end
  table.sort(events, function(a, b)
    if a.tick ~= b.tick then
      return a.tick < b.tick
    end
    return a.bytes:byte(1) < b.bytes:byte(1) -- note-offs first
  end)
  local function vlq(n)
    local bytes = string.char(n & 0x7f)
    n = n >> 7
    while n > 0 do
      bytes = string.char(0x80 | (n & 0x7f)) .. bytes
      n = n >> 7
    end
    return bytes
  end
  local body, last = {}, 0
  for _, e in ipairs(events) do
    body[#body + 1] = vlq(e.tick - last) .. e.bytes
    last = e.tick
  end
  body[#body + 1] = vlq(beats * ppq - last) .. "\255\47\0"
  local track_data = table.concat(body)
  return "MThd" .. string.pack(">I4I2I2I2", 6, 0, 1, ppq) .. "MTrk" .. string.pack(">I4", #track_data) .. track_data
end

-- 1. The tracks, each with the instrument.
if not create_session(dir, name, rate) then
  fail("could not create " .. dir)
end
local info = ARDOUR.LuaAPI.new_plugin_info(uri, ARDOUR.PluginType.LV2)
if info:isnil() then
  fail("the host does not list " .. uri .. " (is LV2_PATH set?)")
end
for i = 1, #sounds do
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, string.format("T%02d", i),
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  if tracks:size() ~= 1 then
    fail("could not add track " .. i)
  end
end
Session:save_state("", false, false, false, false, false)
close_session()

-- 2. A region of notes in each track's playlist, written into the state file.
local state_path = dir .. "/" .. name .. ".ardour"
local state = read(state_path)
local next_id = tonumber(string.match(state, 'id%-counter="(%d+)"')) + 1000
local ticks = beats * 1920 -- the host's beat time counts 1920 ticks a beat
local superclocks = 282240000
local sources, track = {}, 0
state = string.gsub(state, '(<Playlist id="%d+" name="[^"]*" type="midi"[^>]-)/>', function(head)
  track = track + 1
  local file = string.format("notes-%02d.mid", track)
  write(dir .. "/interchange/" .. name .. "/midifiles/" .. file, midi_file(track))
  local source, region = next_id, next_id + 1
  next_id = next_id + 2
  sources[#sources + 1] = string.format('<Source name="%s" type="midi" flags="" id="%d" origin=""/>', file, source)
  return head .. ">" ..
    string.format('<Region name="notes-%02d" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" ' ..
      'whole-file="1" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" ' ..
      'position-locked="0" valid-transients="0" start="b0" length="b%d@b0" sync-position="b0" ' ..
      'ancestral-start="b0" ancestral-length="b0@b0" stretch="1" shift="1" layering-index="0" tags="" ' ..
      'contents="0" id="%d" type="midi" first-edit="nothing" source-0="%d" master-source-0="%d"/>',
      track, ticks, region, source, source) .. "</Playlist>"
end)
if track ~= #sounds then
  fail("found " .. track .. " MIDI playlists for " .. #sounds .. " tracks")
end
state = string.gsub(state, "<Sources/>", "<Sources>" .. table.concat(sources) .. "</Sources>", 1)
-- The session's range: the region and two seconds of release after it.
local range_end = math.floor((beats * 60 / bpm + 2) * superclocks)
state = string.gsub(state, "<Locations/>", string.format('<Locations><Location id="%d" name="session" ' ..
  'start="a0" end="a%d" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>', next_id, range_end), 1)
state = string.gsub(state, 'id%-counter="%d+"', 'id-counter="' .. (next_id + 1) .. '"', 1)
write(state_path, state)

-- 3. The sounds and the parameters, set on the opened session.
if not load_session(dir, name) then
  fail("could not open " .. dir .. " again")
end
local function instrument(route)
  for n = 0, 16 do
    local proc = route:nth_plugin(n)
    if proc:isnil() then
      break
    end
    local insert = proc:to_insert()
    if not insert:isnil() and insert:plugin(0):unique_id() == uri then
      return proc, insert:plugin(0)
    end
  end
end
-- set_processor_param counts the plug-in's control ports, outputs among them.
local function control_number(plugin, wanted)
  local n = 0
  for port = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(port) then
      local label = string.gsub(plugin:parameter_label(port), ":", " ")
      if plugin:parameter_is_input(port) and label == wanted then
        return n
      end
      n = n + 1
    end
  end
end
local index = 0
for route in Session:get_tracks():iter() do
  index = index + 1
  local sound = sounds[index]
  local notes = 0
  for region in route:to_track():playlist():region_list():iter() do
    for _ in ARDOUR.LuaAPI.note_list(region:to_midiregion():midi_source(0):model()):iter() do
      notes = notes + 1
    end
  end
  if notes == 0 then
    fail(route:name() .. " has no notes")
  end
  local proc, plugin = instrument(route)
  if not proc then
    fail(route:name() .. " has no instrument")
  end
  local preset = plugin:preset_by_label(sound)
  if not preset or not preset.valid then
    fail("no factory sound \"" .. sound .. "\"")
  end
  if not plugin:load_preset(preset) then
    fail("could not load \"" .. sound .. "\"")
  end
  for _, p in ipairs(params) do
    local n = control_number(plugin, p.key)
    if not n or not ARDOUR.LuaAPI.set_processor_param(proc, n, p.value) then
      fail("could not set " .. p.key)
    end
  end
  print(string.format("make-session: %s  %d notes  %s", route:name(), notes, sound))
end
if save_delay > 0 then
  os.execute("sleep " .. save_delay)
end
Session:save_state("", false, false, false, false, false)
close_session()
print("make-session: saved " .. state_path)
