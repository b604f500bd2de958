#!/usr/bin/env bash
# What the instrument's editor costs in a host's window: jalv's GTK build on an X server of its own
# (Xvfb) and a JACK server of its own (dummy driver), measured by pidstat per thread over SECONDS
# (20 by default), nothing playing and nothing touched, against the console's jalv running the
# same instrument without an editor. The editor runs on jalv's main thread, from jalv's idle calls.
# Then the figures of the editor's own host in the test program: the skin shown at five window
# sizes, the time from the editor's instantiate to its first frame in idle calls and milliseconds,
# and the process's CPU while it idles the editor 60 times a second.
#
#   bash scripts/bench-lv2-editor.sh [BUILD_DIR] [SECONDS]
#
# The figures are percentages of one core, averaged by pidstat: the whole process, its main
# thread, JACK's thread rendering the instrument and the rest. The goal on an
# otherwise idle machine: the editor adds at most 2 % of a core to jalv's main thread.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/release}"
SECONDS_MEASURED="${2:-20}"
[ -f "$BUILD/lv2/mirovel.lv2/mirovel.so" ] || { echo "bench-lv2-editor: build $BUILD's bundle first" >&2; exit 1; }
. scripts/bench-servers.sh
start_servers bench-lv2-editor jalv jalv.gtk3

WARM_UP=6
# One jalv (its program and options before the instrument's address) measured: "total main
# audio rest", the audio thread being JACK's, which carries the program's name.
measure() {
  env HOME="$WORK/home" MIROVEL_DEVICE_MODEL=iPad MIROVEL_NETWORK=none DISPLAY="$DISPLAY_NUMBER" \
    LV2_PATH="$PWD/$BUILD/lv2" JACK_DEFAULT_SERVER="$JACK_NAME" JACK_NO_START_SERVER=1 \
    "$@" urn:dravo-audio:mirovel </dev/null >"$WORK/jalv.log" 2>&1 &
  local jalv=$!
  PIDS+=("$jalv")
  sleep "$WARM_UP"
  LC_ALL=C pidstat -t -u -p "$jalv" "$SECONDS_MEASURED" 1 >"$WORK/pidstat.txt"
  kill "$jalv"
  wait "$jalv" 2>/dev/null || true
  thread_shares "$WORK/pidstat.txt" "$jalv" "$1"
}

read -r TOTAL MAIN AUDIO REST <<<"$(measure jalv.gtk3 -n mirovel-bench-editor)"
echo "jalv.gtk3 with the editor: ${TOTAL} % of a core (main thread ${MAIN} %, audio thread ${AUDIO} %," \
  "other threads ${REST} %)"
EDITOR_MAIN="$MAIN"
read -r TOTAL MAIN AUDIO REST <<<"$(measure jalv -i -n mirovel-bench-console)"
echo "jalv without an editor:    ${TOTAL} % of a core (main thread ${MAIN} %, audio thread ${AUDIO} %," \
  "other threads ${REST} %)"
python3 -c "import sys; sys.exit(0 if $EDITOR_MAIN - $MAIN <= 2.0 else 3)" &&
  echo "goal met: the editor adds at most 2 % of a core to jalv's main thread" ||
  echo "goal missed: the editor adds at most 2 % of a core to jalv's main thread"

LV2_PATH="$PWD/$BUILD/lv2" "$BUILD/tests/mirovel_tests_lv2" --gtest_also_run_disabled_tests \
  --gtest_filter=DISABLED_LV2EditorUIFigures.Run 2>/dev/null | grep -E '^(iPad|iPhone|idle|the process)'
