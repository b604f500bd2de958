#!/usr/bin/env bash
# Renders a MIDI file with one sound of ours through mirovel-render, for measuring it beside the
# peer synthesizers (../shared/tools/peerbench's --ours): SOUND is a factory sound's name, or
# "default" for the default sound the benchmarks compare the library with (the parameter
# definitions' defaults at 16 voices, written as a preset file into the build folder by
# mirovel_library_bench).
#
#   bash scripts/render-sound.sh [--build DIR] SOUND MIROVEL-RENDER-OPTIONS...
#
# The user's folders are the build's own (BUILD/render-sound-home), so that the library is this
# build's alone: the user's own caches may list other installations' sounds. For example, from
# peerbench's folder:
#   ./run.sh --ours "bash CHECKOUT/scripts/render-sound.sh 'Dark Matter' --midi {midi} --rate {rate} --block {block} -o {out}"
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build/release"
if [[ "${1:-}" == "--build" ]]; then
  build="$2"
  shift 2
fi
[[ $# -ge 1 ]] || { echo "usage: render-sound.sh [--build DIR] SOUND OPTIONS..." >&2; exit 2; }
sound="$1"
shift
render="$build/tools/mirovel-render"
home="$build/render-sound-home"
for kind in APP_GROUP LIBRARY CACHES DOCUMENTS; do
  mkdir -p "$home/$kind"
  export "MIROVEL_${kind}_DIR=$home/$kind"
done
[[ -x "$render" ]] || { echo "render-sound: build $render first" >&2; exit 2; }
if [[ "$sound" == "default" ]]; then
  bench="$build/bench/mirovel_library_bench"
  [[ -x "$bench" ]] || { echo "render-sound: build $bench first" >&2; exit 2; }
  # Written once per build, so that a timed render does not pay for it.
  preset="$build/default-sound.tvpr"
  if [[ ! -f "$preset" || "$bench" -nt "$preset" ]]; then
    "$bench" --save-default-preset "$preset.tmp"
    mv "$preset.tmp" "$preset"
  fi
  exec "$render" --preset "$preset" "$@"
else
  exec "$render" --preset "$sound" "$@"
fi
