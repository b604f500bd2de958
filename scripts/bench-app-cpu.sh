#!/usr/bin/env bash
# What the app's window costs: mirovel-app on an X server of its own (Xvfb, drawn as on a desktop
# without a graphics card) and a JACK server of its own (dummy driver), measured by pidstat per
# thread over SECONDS (20 by default): idle (nothing playing, nothing touched), idle with an alert
# standing over the editor, and with a key of the on-screen keyboard held (a note sounding, the
# meters moving).
#
#   bash scripts/bench-app-cpu.sh [BUILD_DIR] [SECONDS]
#
# BENCH_MIDI=jack takes the app's MIDI from the same JACK server (its own midi_in and midi_out
# and the server's other ports); by default the app runs without MIDI devices.
#
# The figures are percentages of one core, averaged by pidstat: the whole process, its main
# thread (events, timers, drawing), the audio thread (JACK's, rendering the engine: the busiest
# thread with the program's name) and the rest (the software renderer's threads among them). "above the audio thread" is
# the whole process less the audio thread. Goals on an otherwise idle machine: idle at most 2 %
# (with the alert too), playing at most 10 % above the audio thread.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/release}"
SECONDS_MEASURED="${2:-20}"
MIDI="${BENCH_MIDI:-none}"
APP="$BUILD/mirovel-app"
[ -x "$APP" ] || { echo "bench-app-cpu: build $APP first" >&2; exit 1; }
. scripts/bench-servers.sh
start_servers bench-app-cpu

# The app with a home of its own on the iPad editor of 1024 by 768 points (exec: in the
# background its process id is the app's).
run_app() {
  exec env HOME="$WORK/home" XDG_DATA_HOME= XDG_CACHE_HOME= MIROVEL_DEVICE_MODEL=iPad MIROVEL_NETWORK=none \
    DISPLAY="$DISPLAY_NUMBER" SDL_VIDEODRIVER= JACK_DEFAULT_SERVER="$JACK_NAME" JACK_NO_START_SERVER=1 \
    "$APP" --video x11 --audio jack --midi "$MIDI" --size 1024x768 "$@"
}

# Where a key of the on-screen keyboard is, from a dump of the view tree.
printf 'tick 0.5\ndump %s\n' "$WORK/views.json" >"$WORK/dump.txt"
(run_app --seconds 3 --script "$WORK/dump.txt" >/dev/null 2>&1)
KEY="$(python3 - "$WORK/views.json" <<'EOF'
import re, sys
frame = re.search(r'"class": "UIPianoView", "name": [^,]+, "frame": \[([-0-9.]+), ([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\]',
                  open(sys.argv[1]).read())
x, y, w, h = (float(v) for v in frame.groups())
print(f"{x + w * 0.3:.0f} {y + h * 0.85:.0f}")
EOF
)"

WARM_UP=4
LENGTH=$((WARM_UP + SECONDS_MEASURED + 3))

# pidstat's per-thread averages of the app: "total main audio rest" (further arguments go to
# the app).
measure() {
  local script="$1"
  shift
  run_app --seconds "$LENGTH" --script "$script" "$@" >"$WORK/app.log" 2>&1 &
  local app=$!
  sleep "$WARM_UP"
  LC_ALL=C pidstat -t -u -p "$app" "$SECONDS_MEASURED" 1 >"$WORK/pidstat.txt"
  [ -z "${BENCH_VERBOSE:-}" ] || grep '^Average' "$WORK/pidstat.txt" >&2
  wait "$app" || { echo "bench-app-cpu: the app failed:" >&2; cat "$WORK/app.log" >&2; exit 1; }
  # JACK's thread carries the program's name; the software renderer's and Link's have their own.
  thread_shares "$WORK/pidstat.txt" "$app" mirovel-app
}

printf 'tick %s\n' "$LENGTH" >"$WORK/idle.txt"
read -r TOTAL MAIN AUDIO REST <<<"$(measure "$WORK/idle.txt")"
echo "idle:    ${TOTAL} % of a core (main thread ${MAIN} %, audio thread ${AUDIO} %, other threads ${REST} %)"
IDLE_TOTAL="$TOTAL"

# An alert over the still editor, waiting for the user: a damaged preset file handed to the app.
head -c 3000 /dev/zero | tr '\0' x >"$WORK/Damaged.tvpr"
read -r TOTAL MAIN AUDIO REST <<<"$(measure "$WORK/idle.txt" "$WORK/Damaged.tvpr")"
echo "alert:   ${TOTAL} % of a core (main thread ${MAIN} %, audio thread ${AUDIO} %, other threads ${REST} %)"
ALERT_TOTAL="$TOTAL"

printf 'tick 1\ndown 0 %s\ntick %s\nup 0 %s\n' "$KEY" "$LENGTH" "$KEY" >"$WORK/play.txt"
read -r TOTAL MAIN AUDIO REST <<<"$(measure "$WORK/play.txt")"
ABOVE="$(python3 -c "print(f'{$TOTAL - $AUDIO:.2f}')")"
echo "playing: ${TOTAL} % of a core (main thread ${MAIN} %, audio thread ${AUDIO} %, other threads ${REST} %)," \
  "${ABOVE} % above the audio thread"
python3 -c "import sys; sys.exit(0 if max($IDLE_TOTAL, $ALERT_TOTAL) <= 2.0 and $ABOVE <= 10.0 else 3)" &&
  echo "goals met: idle <= 2 % (with an alert too), playing <= 10 % above the audio thread" ||
  echo "goals missed: idle <= 2 % (with an alert too), playing <= 10 % above the audio thread"
