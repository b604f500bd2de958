# What the benchmarks of a window share, sourced by them: an X server (Xvfb, no TCP) and a JACK
# server (dummy driver, 48 kHz, 256 frames) of their own, ended with what the script adds to PIDS
# when it ends, and pidstat's per-thread averages read.
#
# start_servers NAME: checks the tools (NAME's own too: further arguments), then starts both;
# sets WORK (a folder removed at the end), DISPLAY_NUMBER and JACK_NAME.
start_servers() {
  local name=$1 tool
  shift
  for tool in Xvfb jackd pidstat python3 "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  done
  WORK="$(mktemp -d)"
  PIDS=()
  trap 'for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$WORK"' EXIT
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 3>"$WORK/display" >/dev/null 2>&1 &
  PIDS+=($!)
  JACK_NAME="mirovel-bench-$$"
  jackd --no-realtime -n "$JACK_NAME" -d dummy -r 48000 -p 256 >"$WORK/jack.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || { echo "$name: Xvfb did not start" >&2; exit 1; }
  DISPLAY_NUMBER=":$(tr -d ' \n' <"$WORK/display")"
  sleep 1
}

# thread_shares PIDSTAT_FILE PID NAME: pidstat's averages of the process as "total main busiest
# rest", shares of a core: the whole process, its main thread, its busiest other thread named NAME
# (JACK's, which carries the program's name) and the other threads.
thread_shares() {
  python3 - "$1" "$2" "$3" <<'PYTHON'
import sys
total = main = 0.0
others = []
pid, name = sys.argv[2], sys.argv[3]
columns = None
for line in open(sys.argv[1]):
    words = line.split()
    if "%CPU" in words:
        columns = words
    elif words and words[0] == "Average:" and columns is not None:
        cpu = float(words[columns.index("%CPU")])
        tid = words[columns.index("TID")]
        if tid == "-":
            total = cpu
        elif tid == pid:
            main = cpu
        else:
            others.append((cpu, words[-1].lstrip("|_")))
named = sorted((cpu for cpu, thread in others if thread == name), reverse=True)
busiest = named[0] if named else 0.0
rest = sum(cpu for cpu, _ in others) - busiest
print(f"{total:.2f} {main:.2f} {busiest:.2f} {rest:.2f}")
PYTHON
}
