#!/usr/bin/env bash
# Measures the LV2 instrument in headless Ardour 7 (ardour7-lua, its "None (Dummy)" engine):
# sessions made and exported by the Lua scripts of scripts/ardour/, each process in a home and
# XDG folders of its own, no debugger attached. CI does not run it; it needs the host
# (apt-get install --no-install-recommends ardour), sox, and gdb only to read a core after a
# crash.
#
#   bash scripts/ardour-exports.sh [--runs N] [--fpu-flags VALUE|--no-fpu-flags] [--keep DIR]
#                                  [--only loop|tracks|saves] BUNDLE
#
# --keep keeps every run's folder (session, home, log, export, a crash's backtraces) in DIR, a
# folder that must be empty; without it they go when the measure ends.
# BUNDLE is the folder of the built bundle (build/release/lv2/mirovel.lv2); the host finds it
# through LV2_PATH, and it finds its resources beside it as built.
#
# 1. loop: a session with the instrument ("Upright Thump", Master Volume 0.8, Filter 1 Cutoff
#    0.9) exported N times (36), each by a fresh process in a fresh home over its own copy of
#    the session, then N runs that each export every track of the 13-track session alone;
#    prints each run's exit code and signal and the count of crashes. A crash that leaves a
#    core in its run's folder gets its backtrace printed, and whether it runs through the
#    plug-in's module.
# 2. tracks: a 13-track session, each track a different factory sound with notes, every track
#    exported alone in one process; prints each export's RMS.
# 3. saves: the one-track session saved at once and saved after the engine ran for a second,
#    each opened again and exported; prints the md5 of each export's samples and of its file.
#
# Ardour's own mixing code for AVX-512F writes past its buffer in the export's loop over the
# master's ports, so the host's process dies in a share of exports on such processors whatever
# plug-in it runs. ARDOUR_FPU_FLAGS=127 (the host's every optimisation but AVX-512F) is set
# unless --no-fpu-flags or --fpu-flags says otherwise, so that what is counted is ours.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs=36
fpu_flags=127
keep=""
only=""
while [[ $# -gt 1 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --fpu-flags) fpu_flags="$2"; shift 2 ;;
    --no-fpu-flags) fpu_flags=""; shift ;;
    --keep) keep="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    *) break ;;
  esac
done
[[ $# -eq 1 ]] || { sed -n '8,9p' "$0" >&2; exit 2; }
bundle="$(cd "$1" 2>/dev/null && pwd)" || { echo "ardour-exports: no folder $1" >&2; exit 2; }
[[ -f "$bundle/manifest.ttl" ]] || { echo "ardour-exports: $bundle has no manifest.ttl" >&2; exit 2; }
lua="$(command -v ardour7-lua)" || { echo "ardour-exports: ardour7-lua is not installed" >&2; exit 2; }
command -v sox >/dev/null || { echo "ardour-exports: sox is not installed" >&2; exit 2; }

if [[ -n "$keep" ]]; then
  # The runs' folders are made inside it: one left by an earlier measure is refused.
  mkdir -p "$keep" && work="$(cd "$keep" && pwd)" || exit 2
  [[ -z "$(ls -A "$work")" ]] || { echo "ardour-exports: $work is not empty" >&2; exit 2; }
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/ardour-exports.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
LV2_PATH="$(dirname "$bundle")"
export LV2_PATH
export MIROVEL_NETWORK=none
if [[ -n "$fpu_flags" ]]; then
  export ARDOUR_FPU_FLAGS="$fpu_flags"
else
  unset ARDOUR_FPU_FLAGS
fi
echo "ardour-exports: $("$lua" --version 2>&1 | head -1); bundle $bundle; ARDOUR_FPU_FLAGS=${ARDOUR_FPU_FLAGS-unset}"
grep -q avx512f /proc/cpuinfo && echo "ardour-exports: this processor has AVX-512F"

# A float WAV without dither or tags, so that equal samples make equal files.
preset=6d1c2f47-3a64-4b2e-9f0c-8a5e1d7b9c30
write_export_preset() {  # HOME
  local folder="$1/.config/ardour7/export"
  mkdir -p "$folder"
  cat >"$folder/float.format" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Float WAV" id="3f0b8c1e-5d27-4a96-b4e1-72c9a0d6e815" with-cue="0" with-toc="0" with-mp4chaps="0" command="" analyse="0" soundcloud-upload="0">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
  </Processing>
</ExportFormatSpecification>
EOF
  cat >"$folder/float.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="Float WAV">
  <ExportFormat id="3f0b8c1e-5d27-4a96-b4e1-72c9a0d6e815"/>
</ExportPreset>
EOF
}

# Runs ardour7-lua with SCRIPT in FOLDER (its home, its log and any core inside it), the
# remaining arguments as the environment; prints the exit code.
run_lua() {  # FOLDER SCRIPT NAME=VALUE...
  local folder="$1" script="$2"
  shift 2
  mkdir -p "$folder/home"
  write_export_preset "$folder/home"
  (
    cd "$folder" || exit 99
    ulimit -c unlimited 2>/dev/null
    export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share" \
      XDG_CACHE_HOME="$folder/home/.cache" XDG_RUNTIME_DIR="$folder/home/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    exec env "$@" timeout -k 10 300 "$lua" "$here/ardour/$script" </dev/null >"$folder/log" 2>&1
  )
  echo $?
}

status_text() {  # EXIT-CODE
  local rc="$1"
  if [[ "$rc" -eq 124 || "$rc" -eq 137 ]]; then
    echo "exit $rc (timed out, or killed)"
  elif [[ "$rc" -gt 128 ]]; then
    echo "exit $rc (signal $((rc - 128)), SIG$(kill -l $((rc - 128))))"
  else
    echo "exit $rc"
  fi
}

# The backtrace of a core left in FOLDER, and whether it runs through the plug-in's module.
core_report() {  # FOLDER
  local core
  for core in "$1"/core*; do
    [[ -f "$core" && "$core" != *.backtraces ]] || continue
    if ! command -v gdb >/dev/null; then
      echo "    core $core (gdb is not installed)"
      continue
    fi
    local trace
    trace="$(gdb -batch -nx -ex "thread apply all bt 30" /usr/lib/ardour7/luasession "$core" 2>/dev/null |
      grep -E '^(Thread|#)')"
    local crashed
    crashed="$(gdb -batch -nx -ex "bt 30" /usr/lib/ardour7/luasession "$core" 2>/dev/null | grep -E '^#' | uniq)"
    echo "    core $core; the crashing thread:"
    echo "$crashed" | sed 's/^/      /'
    if grep -q 'mirovel' <<<"$crashed"; then
      echo "    the crashing thread runs through the plug-in's module"
    else
      echo "    the crashing thread does not run through the plug-in's module"
    fi
    # Every thread's backtrace is kept beside; the core itself is hundreds of megabytes.
    echo "$trace" >"$core.backtraces"
    rm -f "$core"
  done
}

make_session() {  # FOLDER SAVE-DELAY SOUNDS
  local rc
  rc="$(run_lua "$1" make-session.lua MV_DIR="$1/session" MV_NAME=session MV_SAVE_DELAY="$2" MV_SOUNDS="$3" \
    MV_PARAMS="Master Volume=0.8|Filter 1 Cutoff=0.9")"
  if [[ "$rc" -ne 0 ]] || ! grep -q '^make-session: saved' "$1/log"; then
    echo "ardour-exports: making $1/session failed, $(status_text "$rc"):" >&2
    grep -v 'Ignored automation' "$1/log" | tail -5 >&2
    core_report "$1" >&2
    return 1
  fi
}

# Exports the session of SESSION-FOLDER from a copy in FOLDER; prints the exit code.
export_session() {  # SESSION-FOLDER FOLDER EACH
  mkdir -p "$2/out"
  cp -r "$1/session" "$2/session"
  run_lua "$2" export-session.lua MV_DIR="$2/session" MV_NAME=session MV_OUT="$2/out" MV_PRESET="$preset" \
    MV_EACH="$3"
}

samples_md5() { sox -V1 "$1" -t f32 - | md5sum | cut -d' ' -f1; }
rms() { sox -V1 "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }

failed=0
one_sound="Upright Thump"
# Thirteen factory sounds, each a different one: three named, then every ninth of the bundle's.
sounds="Upright Thump|Tuba Low|Wobble Bass"
while IFS= read -r label; do
  grep -qF "|$label|" <<<"|$sounds|" || sounds="$sounds|$label"
done < <(awk '/a pset:Preset/ { preset = 1 } preset && /rdfs:label/ { sub(/^[^"]*"/, ""); sub(/".*$/, "");
  if (n++ % 9 == 4) print; preset = 0 }' "$bundle/manifest.ttl")
sounds="$(tr '|' '\n' <<<"$sounds" | head -13 | paste -sd'|')"

# RUNS exports of the session of SESSION-FOLDER, each by a process of its own in a home of its
# own over a copy of the session: EACH=1 exports every track alone in that one process.
export_loop() {  # NAME SESSION-FOLDER EACH FILES
  local name="$1" session="$2" each="$3" files="$4" crashes=0 others=0 i folder rc line
  for ((i = 1; i <= runs; i++)); do
    folder="$work/$name-$i"
    rc="$(export_session "$session" "$folder" "$each")"
    line="run $i: $(status_text "$rc")"
    if [[ "$rc" -gt 128 && "$rc" -ne 137 ]]; then
      crashes=$((crashes + 1))
      echo "$line  CRASH with $(find "$folder/out" -name '*.wav' | wc -l) of $files files begun"
      core_report "$folder"
    elif [[ "$rc" -ne 0 || "$(grep -c '^export-session: wrote' "$folder/log")" -ne "$files" ]]; then
      others=$((others + 1))
      echo "$line  FAILED: $(grep -v 'Ignored automation' "$folder/log" | tail -1)"
    elif [[ "$files" -eq 1 ]]; then
      echo "$line  rms $(rms "$folder/out/all.wav")"
    else
      echo "$line  $files exports"
    fi
    [[ -n "$keep" ]] || rm -rf "${folder:?}/session" "${folder:?}/home"
  done
  echo "loop: $crashes crashes and $others other failures in $runs runs (ARDOUR_FPU_FLAGS=${ARDOUR_FPU_FLAGS-unset})"
  [[ $crashes -eq 0 && $others -eq 0 ]] || failed=1
}

if [[ -z "$only" || "$only" == loop || "$only" == tracks ]]; then
  make_session "$work/tracks-make" 0 "$sounds" || exit 1
fi
if [[ -z "$only" || "$only" == loop ]]; then
  echo "== loop: $runs runs, each exporting the one-track session"
  make_session "$work/loop-make" 0 "$one_sound" || exit 1
  export_loop loop "$work/loop-make" 0 1
  # Exports one after another in one process are where the host's own overrun of its mixing
  # buffers shows: it corrupts the heap of the process that goes on.
  echo "== loop: $runs runs, each exporting every track of the 13-track session alone"
  export_loop loop-tracks "$work/tracks-make" 1 13
fi

if [[ -z "$only" || "$only" == tracks ]]; then
  echo "== tracks: a 13-track session, every track exported alone in one process"
  rc="$(export_session "$work/tracks-make" "$work/tracks" 1)"
  echo "tracks: export $(status_text "$rc")"
  [[ "$rc" -eq 0 ]] || { failed=1; core_report "$work/tracks"; }
  i=0
  while IFS= read -r sound; do
    i=$((i + 1))
    file="$work/tracks/out/$(printf 'T%02d' "$i").wav"
    if [[ -f "$file" ]]; then
      level="$(rms "$file")"
      echo "  $(printf 'T%02d' "$i")  rms $level  $sound"
      awk -v r="$level" 'BEGIN { exit !(r > 0.001) }' || { echo "  silent"; failed=1; }
    else
      echo "  $(printf 'T%02d' "$i")  no export  $sound"
      failed=1
    fi
  done < <(tr '|' '\n' <<<"$sounds")
  # The first track has the one-track session's sound, notes and parameters: soloed, it must
  # sound the same, or the solo let other tracks through.
  if [[ -f "$work/loop-1/out/all.wav" && -f "$work/tracks/out/T01.wav" ]]; then
    if [[ "$(samples_md5 "$work/loop-1/out/all.wav")" == "$(samples_md5 "$work/tracks/out/T01.wav")" ]]; then
      echo "tracks: T01 alone is bit-identical to the one-track session's export"
    else
      echo "tracks: T01 alone differs from the one-track session's export"
      failed=1
    fi
  fi
fi

if [[ -z "$only" || "$only" == saves ]]; then
  echo "== saves: saved at once and 1 s later, each opened again and exported"
  declare -A sums
  for delay in 0 1; do
    if make_session "$work/saves-make-$delay" "$delay" "$one_sound"; then
      rc="$(export_session "$work/saves-make-$delay" "$work/saves-$delay" 0)"
      file="$work/saves-$delay/out/all.wav"
      if [[ "$rc" -eq 0 && -f "$file" ]]; then
        sums[$delay]="$(samples_md5 "$file")"
        echo "  saved after ${delay} s: samples md5 ${sums[$delay]}  file md5 $(md5sum <"$file" | cut -d' ' -f1)  rms $(rms "$file")"
      else
        echo "  saved after ${delay} s: export $(status_text "$rc")"
        failed=1
      fi
    else
      failed=1
    fi
  done
  if [[ -n "${sums[0]:-}" && "${sums[0]}" == "${sums[1]:-}" ]]; then
    # A float WAV's PEAK chunk carries the time it was written (bytes 61-64 here).
    echo "saves: the samples are bit-identical; the files differ in bytes" \
      "$(cmp -l "$work/saves-0/out/all.wav" "$work/saves-1/out/all.wav" | awk '{ print $1 }' | paste -sd,)"
  else
    echo "saves: the exports differ"
    failed=1
  fi
fi
exit $failed
