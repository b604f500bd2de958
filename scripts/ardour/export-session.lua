-- Opens the session MV_DIR/MV_NAME and exports its master bus over the session's range into
-- MV_OUT with the export preset MV_PRESET: once as it is ("all.wav"), or with MV_EACH=1
-- once per track with that track alone soloed ("T01.wav", ...), all in this one process.

local dir = assert(os.getenv("MV_DIR"), "MV_DIR")
local name = assert(os.getenv("MV_NAME"), "MV_NAME")
local out = assert(os.getenv("MV_OUT"), "MV_OUT")
local preset = assert(os.getenv("MV_PRESET"), "MV_PRESET")
local each = os.getenv("MV_EACH") == "1"

-- An error, not os.exit: the host's engine threads still run the open session, and its
-- exit handlers would free the plug-in world under them. The interpreter closes the session
-- and exits 1.
local function fail(message)
  error("export-session: " .. message, 0)
end

if not load_session(dir, name) then
  fail("could not open " .. dir)
end
local range = Session:locations():session_range_location()
if not range then
  fail("the session has no range")
end

local function export(file)
  local e = Session:simple_export()
  e:set_folder(out)
  e:set_name(file)
  e:set_range(range:start():samples(), range:_end():samples())
  if not e:set_preset(preset) then
    fail("no export preset " .. preset)
  end
  if not e:check_outputs() then
    fail("the master bus has no outputs to export")
  end
  if not e:run_export() then
    fail("the export of " .. file .. " failed")
  end
  print("export-session: wrote " .. out .. "/" .. file .. ".wav")
end

if not each then
  export("all")
else
  local tracks = Session:get_tracks()
  for solo in tracks:iter() do
    for route in tracks:iter() do
      route:solo_control():set_value(route == solo and 1 or 0, PBD.GroupControlDisposition.NoGroup)
    end
    -- Solo reaches the routes in the engine's next cycles.
    os.execute("sleep 0.2")
    export(solo:name())
  end
end
close_session()
