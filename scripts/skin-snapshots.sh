#!/usr/bin/env bash
# Every skin built by the probe at its design size, and each of its dialogs shown over it: the
# dump (view tree, controller log and registries) and the PNG of each. "write DIR" keeps them; "compare DIR" builds them again and fails on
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
# A skin's dialogs: the names its rows give them.
dialogs() { sed -n 's/^dialog \([^ ]*\).*/\1/p' "$root/skins/$1.rows"; }
files=()
for skin in "${skins[@]}"; do
    # A second of the clock lays out the labels' texts, so that the pictures show them.
    printf 'skin %s\ntick 1\ndump %s\npng %s\n' "$skin" "$out/$skin.json" "$out/$skin.png" | "$probe" - >/dev/null
    files+=("$skin.json" "$skin.png")
    for dialog in $(dialogs "$skin"); do
        printf 'skin %s\nshow %s -1 -1\ntick 1\ndump %s\npng %s\n' "$skin" "$dialog" "$out/$skin-$dialog.json" \
            "$out/$skin-$dialog.png" | "$probe" - >/dev/null
        files+=("$skin-$dialog.json" "$skin-$dialog.png")
    done
done
if [[ "$mode" == write ]]; then
    echo "${#skins[@]} skins and their dialogs (${#files[@]} files) written to $dir"
    exit 0
fi
failed=0
for file in "${files[@]}"; do
    if ! cmp -s "$dir/$file" "$out/$file"; then
        echo "differs: $file" >&2
        failed=1
    fi
done
[[ $failed == 0 ]] && echo "${#skins[@]} skins and their dialogs (${#files[@]} files) byte-identical to $dir"
exit $failed
