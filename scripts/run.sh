#!/usr/bin/env bash
# Installs what is missing, builds the offline renderer in Release and renders the demo phrase;
# the arguments go to the renderer. With --app first, builds the standalone app and the art its
# window draws as well. `cmake --build build/release` builds the rest (tests, benchmarks, tools).
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(mirovel-render)
if [ "${1:-}" = "--app" ]; then
  targets+=(mirovel-app mirovel_art)
  shift
fi
bash scripts/install-deps.sh
# Batched sources build the renderer in a fraction of the time; the cache serves other clones.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIROVEL_UNITY=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target "${targets[@]}"
./build/release/tools/mirovel-render --preset "ARP Multisaw" -o build/mirovel-demo.wav "$@"
