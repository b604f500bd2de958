#!/usr/bin/env bash
# Installs what is missing, builds in Release (warnings are errors) and runs the tests, then
# builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs them again, then with
# ThreadSanitizer, where any race fails its test. The sanitizer passes render one shard of the
# factory sounds (every sound renders in the Release pass), and ThreadSanitizer builds only the
# suites whose code starts threads: the factory library runs on one, and the DSP modules, the
# channel's render comparisons and the reverb's decay through a channel never start one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# The sources follow .clang-format; a drift fails before anything is built.
bash scripts/check-format.sh

# Every configuration compiles its sources in batches, which spares most of the compiler's work
# on the headers they share. A compiler cache keyed on paths below the checkout serves a second
# clone of the same sources as well as the first.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# A compile the cache does not hold yet gives the cache its headers through the compiler's own
# dependency file, rather than through a second run of the preprocessor over the batch.
export CCACHE_DEPEND=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
batched=-DMIROVEL_UNITY=ON

# Runs a build's tests. The tests against a JACK server of their own hang on that server's
# scheduling, which a loaded machine can stall past any deadline: they run after the rest and
# may take three tries. Every other test has one, but for a test whose every case passed and
# whose process then lost only the leak checker's own tracer, which now and then crashes as a
# process ends on a loaded machine ("Tracer caught signal 11 ... LeakSanitizer has encountered a
# fatal error", a fault of the sanitizer's runtime): when that is all that failed, those tests
# run once more (scripts/leak-checker-crashes.py tells them apart from any other failure).
# The tests but those against a JACK server keep their temporary files in a folder of the pass's
# own, outside the checkout (a test covers the checkout to show that an installed copy needs none
# of it); the pass says what they left there and removes it, so that the passes' room does not add
# up. The JACK tests keep the machine's temporary folder, where they take turns at their servers
# with any other run's. A pass that fails prints what its failed tests printed once more at its
# end, where a log kept only in part keeps it.
run_tests() {
  local dir=$1 timeout=$2 exclude=$3 again tmp left
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirovel-tests.XXXXXX")
  # Many tests wait on a loopback server, a child program or a deadline more than they compute:
  # twice as many at once as there are cores keeps the cores busy.
  if ! TMPDIR=$tmp ctest --test-dir "$dir" --output-on-failure -j "$((jobs * 2))" --timeout "$timeout" \
    -E "${exclude}|Jack"; then
    if ! again=$(python3 scripts/leak-checker-crashes.py "$dir/Testing/Temporary"); then
      python3 scripts/show-failed-tests.py "$dir/Testing/Temporary"
      return 1
    fi
    echo "Once more, as only the leak checker's tracer crashed at their end: $again"
    TMPDIR=$tmp ctest --test-dir "$dir" --output-on-failure --timeout "$timeout" -R "$again"
  fi
  left=$(find "$tmp" -mindepth 1 -maxdepth 1 | wc -l)
  [ "$left" -eq 0 ] || echo "The tests left $left files and folders in their temporary folder"
  rm -rf "$tmp"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout "$timeout" -R 'Jack' -E "$exclude" \
    --repeat until-pass:3 || {
    python3 scripts/show-failed-tests.py "$dir/Testing/Temporary"
    return 1
  }
}

# Each stage says how long it took and the CPU time (user and system) of what it ran, so that a
# slow machine's run shows where its time went. The stage runs in a subshell of its own, whose
# children are only what the stage started.
cpu_file=$(mktemp)
bg_pid=""
# A run that fails says how much room was left: the three builds and their tests take several
# gigabytes, and a full disk fails whatever was writing at the time.
free_space() {
  df -Pk "$1" | awk 'NR == 2 { printf "%.1f GB", $4 / 1048576 }'
}
ended() {
  local status=$?
  [ -z "$bg_pid" ] || kill "$bg_pid" 2>/dev/null
  rm -f "$cpu_file"
  [ "$status" -eq 0 ] ||
    echo "== The run failed with $(free_space .) free below the checkout and $(free_space "${TMPDIR:-/tmp}") in the temporary folder"
}
trap ended EXIT
cpu_seconds() {
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$1"
}

stage() {
  local name=$1 start=$SECONDS
  shift
  (
    "$@"
    times >"$cpu_file"
  )
  echo "== $name: $((SECONDS - start)) s, $(cpu_seconds "$cpu_file") CPU-s"
}

# A build that runs beside the tests of the build before it, at the lowest priority: it takes the
# cores the tests leave idle while they wait on a loopback server, a child program, a JACK server's
# cycles or the last long tests of their pass, and the tests keep the scheduler's precedence. Its
# output is kept until finish_build waits for it and says how long it took.
start_build() {
  bg_name=$1 bg_dir=$2 bg_start=$SECONDS
  shift 2
  (
    status=0
    trap '[ -z "${child:-}" ] || kill "$child" 2>/dev/null' TERM
    nice -n 19 ninja -C "$bg_dir" -j "$jobs" "$@" >"$bg_dir.log" 2>&1 &
    child=$!
    wait "$child" || status=$?
    times >"$bg_dir.cpu"
    exit "$status"
  ) &
  bg_pid=$!
}

finish_build() {
  local status=0 waited=$SECONDS
  wait "$bg_pid" || status=$?
  bg_pid=""
  cat "$bg_dir.log"
  echo "== $bg_name: $((SECONDS - bg_start)) s, $((SECONDS - waited)) s of them after the tests beside it," \
    "$(cpu_seconds "$bg_dir.cpu") CPU-s"
  return "$status"
}

# The ten tests of a build's last pass that took longest.
slowest() {
  echo "Slowest tests of $1:"
  # awk reads to the end: a reader that stopped early would fail the pipe.
  sort -k3 -g -r "$1/Testing/Temporary/CTestCostData.txt" |
    awk 'NF == 3 && $2 > 0 && shown < 10 { printf "  %7.1f s  %s\n", $3, $1; shown++ }'

}

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIROVEL_WERROR=ON "$batched" >/dev/null
stage "Release build" cmake --build build/release -j "$jobs"

# The sanitizer passes walk the skins' journeys on one skin of each kind (the blue and the
# metallic iPad unit, an iPhone unit, the iPad and the iPhone app); the Release pass walks all.
journeys='SkinJourneyTest\..*/Mrv(IPadBlueAU2|IPadBlueProAU[3-7]|IPadAU2?|IPadProAU[35-7]|IPhone678AU2|IPhone678PlusAU2?|IPhone11XRAU2?|IPadApp|IPhone678|IPhone678Plus|IPhoneX) '

# Line tables are enough for the sanitizers' reports and keep this build short. clang compiles the
# sanitizer builds in about half the time GCC takes, and its undefined-behaviour check also covers
# loads of enumerations; the Release pass keeps GCC and its warnings. The ASan build also links
# every libFuzzer target (clang has the fuzzer's runtime), so a target that no longer links fails
# the run; the seeds' replay runs as a test in the Release and ASan passes, and the ASan pass also
# fuzzes each target from its seeds for a thousand inputs or a second (FuzzRun.NAME).
sanitized=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
cmake -S . -B build/asan -G Ninja "${sanitized[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DMIROVEL_SANITIZE=ON -DMIROVEL_BENCH=OFF -DMIROVEL_FUZZ=ON "$batched" >/dev/null
start_build "ASan build" build/asan
stage "Release tests" run_tests build/release 300 '_NOT_BUILT$'
slowest build/release
finish_build
cmake -S . -B build/tsan -G Ninja "${sanitized[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DMIROVEL_TSAN=ON -DMIROVEL_BENCH=OFF "$batched" >/dev/null
threaded=(mirovel_tests_platform mirovel_tests_foundation mirovel_tests_engine
          mirovel_tests_library mirovel_tests_audiounit mirovel_tests_editor mirovel_tests_tools mirovel-render)
# The app's MIDI manager takes input on the MIDI stand-in's receive thread.
threaded+=(mirovel_tests_app)
# The app's loop is asked to quit from other threads.
threaded+=(mirovel_tests_uikit)
# The labels and list boxes are drawn and filled from other threads on purpose, and the probe's
# editor tests go through the engine's start-up, which waits on the global queue's worker.
threaded+=(mirovel_tests_ui)
# Hosts render several plug-in instances on threads of their own.
threaded+=(mirovel_tests_lv2)
# The editor's wave displays draw beside the engine's worker loading and unloading what they draw.
threaded+=(mirovel_tests_ui_views)
start_build "TSan build" build/tsan "${threaded[@]}"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  stage "ASan tests" run_tests build/asan 600 "Factory(Sound|Tuning|Balance|Register|WaveAliasing|Phrase|Panic)Test\\..*/[1-9][0-9]*\$|$journeys"
slowest build/asan
finish_build
# The suites not built here stand in the list as "..._NOT_BUILT" entries; the fuzz seeds' replay
# (one thread) is not built here either.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  stage "TSan tests" run_tests build/tsan 600 "_NOT_BUILT\$|^(ChannelRender|ReverbThroughChannel)Test\\.|^FuzzReplay\\.|$journeys"
slowest build/tsan
