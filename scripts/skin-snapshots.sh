#!/usr/bin/env bash
# Every skin built by the probe at its design size: its dump (view tree, controller log and
# registries) and its PNG. "write DIR" keeps them; "compare DIR" builds them again and fails on
# any file that is not byte-identical, so a rewrite of the skins' rows that should change nothing
# is proved to change nothing.
#   scripts/skin-snapshots.sh write /tmp/skins-before
#   scripts/skin-snapshots.sh compare /tmp/skins-before
# MIROVEL_UI names the probe (default build/release/tools/mirovel-ui).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
probe="${MIROVEL_UI:-$root/build/release/tools/mirovel-ui}"
mode="${1:-}"
dir="${2:-}"
if [[ ( "$mode" != write && "$mode" != compare ) || -z "$dir" ]]; then
    echo "usage: $0 write|compare DIR" >&2
    exit 2
fi
skins=()
for source in "$root"/skins/Mrv*.cpp; do skins+=("$(basename "$source" .cpp)"); done
out="$dir"
if [[ "$mode" == compare ]]; then out="$(mktemp -d)"; trap 'rm -rf "$out"' EXIT; fi
mkdir -p "$out"
for skin in "${skins[@]}"; do
    printf 'skin %s\ndump %s\npng %s\n' "$skin" "$out/$skin.json" "$out/$skin.png" | "$probe" - >/dev/null
done
if [[ "$mode" == write ]]; then
    echo "${#skins[@]} skins written to $dir"
    exit 0
fi
failed=0
for skin in "${skins[@]}"; do
    for kind in json png; do
        if ! cmp -s "$dir/$skin.$kind" "$out/$skin.$kind"; then
            echo "differs: $skin.$kind" >&2
            failed=1
        fi
    done
done
[[ $failed == 0 ]] && echo "${#skins[@]} skins byte-identical to $dir"
exit $failed
