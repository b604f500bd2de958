#!/usr/bin/env bash
# How long a host's generic view of the instrument takes to open: jalv's GTK build with its own
# controls (-g) on an X server and a JACK server of its own (dummy driver), from its start to its
# window on the screen, with the build's bundle and with a copy whose wave ports have no labels
# (their scale points left out), each RUNS times (3 by default) in turn. Prints each run's seconds
# and main thread's CPU seconds, then the medians' ratio. The goal: the labels at most double it.
#
#   bash scripts/bench-lv2-generic-view.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/release}"
RUNS="${2:-3}"
[ -f "$BUILD/lv2/mirovel.lv2/mirovel.so" ] || { echo "bench-lv2-generic-view: build $BUILD's bundle first" >&2; exit 1; }
. scripts/bench-servers.sh
start_servers bench-lv2-generic-view jalv.gtk3 xdotool

# The bundle beside the build's resources (the plug-in finds them from the bundle's place), once
# as built and once without the wave ports' labels: the scale points of the ports that are
# integers but no enumeration.
for kind in labels bare; do
  mkdir -p "$WORK/$kind/lv2"
  cp -rL "$BUILD/lv2/mirovel.lv2" "$WORK/$kind/lv2/"
  ln -s "$PWD/$BUILD/share" "$WORK/$kind/share"
done
python3 - "$WORK/bare/lv2/mirovel.lv2/mirovel.ttl" <<'PYTHON'
import re, sys
path = sys.argv[1]
text = open(path).read()
text = re.sub(r'(lv2:portProperty lv2:integer) ;\n\t\t\tlv2:scalePoint[^\n]*', r'\1', text)
used = set(re.findall(r'mvl:list\d+-\d+', re.sub(r'^mvl:list[^\n]*\n', '', text, flags=re.M)))
text = re.sub(r'^(mvl:list\d+-\d+) a lv2:ScalePoint[^\n]*\n', lambda m: m.group(0) if m.group(1) in used else '',
              text, flags=re.M)
open(path, 'w').write(text)
PYTHON

# One run: "seconds main-thread-seconds" from jalv's start to its visible window.
open_view() {
  mkdir -p "$WORK/home"
  local start jalv ticks
  start=$(date +%s.%N)
  env HOME="$WORK/home" MIROVEL_NETWORK=none DISPLAY="$DISPLAY_NUMBER" LV2_PATH="$WORK/$1/lv2" \
    JACK_DEFAULT_SERVER="$JACK_NAME" JACK_NO_START_SERVER=1 MIROVEL_LIBRARY_DIR="$WORK/$1/Library" \
    MIROVEL_DOCUMENTS_DIR="$WORK/$1/Documents" MIROVEL_APP_GROUP_DIR="$WORK/$1/AppGroup" \
    MIROVEL_CACHES_DIR="$WORK/$1/Caches" MIROVEL_TMP_DIR="$WORK/$1/tmp" \
    jalv.gtk3 -g -n "mirovel-generic-$1" urn:dravo-audio:mirovel </dev/null >"$WORK/jalv.log" 2>&1 &
  jalv=$!
  PIDS+=("$jalv")
  for _ in $(seq 1 1200); do
    DISPLAY="$DISPLAY_NUMBER" xdotool search --onlyvisible --pid "$jalv" >/dev/null 2>&1 && break
    kill -0 "$jalv" 2>/dev/null || { echo "bench-lv2-generic-view: jalv.gtk3 ended" >&2; exit 1; }
    sleep 0.05
  done
  ticks=$(awk '{print $14 + $15}' "/proc/$jalv/task/$jalv/stat")
  python3 -c "import sys; print(f'{float(sys.argv[1]) - float(sys.argv[2]):.2f} {int(sys.argv[3]) / int(sys.argv[4]):.2f}')" \
    "$(date +%s.%N)" "$start" "$ticks" "$(getconf CLK_TCK)"
  kill "$jalv"
  wait "$jalv" 2>/dev/null || true
}

declare -A TIMES=([labels]="" [bare]="")
for run in $(seq 1 "$RUNS"); do
  for kind in labels bare; do
    read -r seconds cpu <<<"$(open_view "$kind")"
    echo "run $run, $kind: ${seconds} s to the window, main thread ${cpu} s of CPU"
    TIMES[$kind]+="$seconds "
  done
done
python3 - "${TIMES[labels]}" "${TIMES[bare]}" <<'PYTHON'
import statistics, sys
labels, bare = (statistics.median(float(x) for x in arg.split()) for arg in sys.argv[1:3])
print(f"median {labels:.2f} s with the wave labels, {bare:.2f} s without: {labels / bare:.2f} times")
print("goal met: the labels at most double it" if labels <= 2 * bare else "goal missed: the labels more than double it")
PYTHON
