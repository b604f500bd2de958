#!/usr/bin/env bash
# What a further editor window costs in memory: two jalv.gtk3 instances of the instrument with its
# editor on an X server of their own (Xvfb) and a JACK server of their own (dummy driver), the
# second started once the first has come to rest, and the second's proportional set size (PSS, the
# pages it shares with the first counted half) read from /proc/PID/smaps_rollup once it has come
# to rest too. Measured at the scale the editor takes from the display (Xvfb's, which sets no
# Xft.dpi: 1) and at 2, which MIROVEL_SCREEN_SCALE gives it.
#
#   bash scripts/bench-lv2-editor-memory.sh [BUILD_DIR]
#
# The goal: a further editor window at scale 1 takes at most 125 MB PSS.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/release}"
[ -f "$BUILD/lv2/mirovel.lv2/mirovel.so" ] || { echo "bench-lv2-editor-memory: build $BUILD's bundle first" >&2; exit 1; }
. scripts/bench-servers.sh
start_servers bench-lv2-editor-memory jalv.gtk3

# The PSS of a process in kB.
pss() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"; }

# Waits until the process's PSS has stayed within 1 MB for three seconds (at most 60 seconds).
settle() {
  local last=0 now still=0
  for _ in $(seq 1 60); do
    sleep 1
    now="$(pss "$1")"
    if [ $((now - last)) -lt 1024 ] && [ $((last - now)) -lt 1024 ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ "$still" -ge 3 ] && break
  done
}

# One jalv.gtk3 with the editor at the scale ("": the display's), in the background: its pid in JALV.
start_jalv() {
  local forced=()
  [ -n "$1" ] && forced=(MIROVEL_SCREEN_SCALE="$1")
  env HOME="$WORK/home" MIROVEL_DEVICE_MODEL=iPad MIROVEL_NETWORK=none "${forced[@]}" \
    DISPLAY="$DISPLAY_NUMBER" LV2_PATH="$PWD/$BUILD/lv2" JACK_DEFAULT_SERVER="$JACK_NAME" JACK_NO_START_SERVER=1 \
    jalv.gtk3 -n "mirovel-bench-memory-$2" urn:dravo-audio:mirovel </dev/null >"$WORK/jalv-$2.log" 2>&1 &
  JALV=$!
  PIDS+=("$JALV")
}

for scale in "" 2; do
  start_jalv "$scale" first
  first=$JALV
  settle "$first"
  start_jalv "$scale" second
  second=$JALV
  settle "$second"
  printf 'scale %s: a further editor window takes %.1f MB PSS (the first beside it %.1f MB)\n' \
    "${scale:-of the display}" \
    "$(($(pss "$second") * 10 / 1024))e-1" "$(($(pss "$first") * 10 / 1024))e-1"
  kill "$second" "$first"
  wait "$second" "$first" 2>/dev/null || true
done
