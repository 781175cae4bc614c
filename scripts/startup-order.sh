#!/usr/bin/env bash
# Writes ui/startup-order.txt, the functions of the program that its start runs, in the order the
# window programs are linked with: first those that run before the main window's first paint, then
# those that run right after it. Run it (under Xvfb or another X display) after changing what the
# start does, and commit the list. A function missing from the list, or a name that no longer
# exists, costs nothing but memory: the linker places the one among the rest and ignores the other.
#
# Usage: scripts/startup-order.sh [BUILD_DIR]   (default build/bench, built with the bench preset)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
bench=$build/bench/pelmora_window_bench
[ -x "$bench" ] || { echo "no $bench: build the bench preset first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set: run it on an X display such as Xvfb" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One dump up to the report of the first paint, one for what follows it.
valgrind --tool=callgrind --demangle=no --dump-instr=no --dump-before=_Z17PrintStartFiguresd \
    --callgrind-out-file="$work/start" "$bench" --child-pelmora >/dev/null 2>"$work/log"

# The functions of the program's own file in each dump, first dump first, each name once. Callgrind
# names a file or function in full once and by its number after that, in ob=/cob= and fn=/cfn= lines.
program=$(readlink -f "$bench")
awk -v program="$program" '
    function name(kind, rest,   id, full) {
        id = rest; sub(/\).*/, "", id); sub(/^\(/, "", id)
        full = rest; if (sub(/^\([0-9]+\) /, "", full)) { names[kind, id] = full }
        return names[kind, id]
    }
    /^ob=/  { ob = name("ob", substr($0, 4)); next }
    /^cob=/ { cob = name("ob", substr($0, 5)); next }
    /^fn=/  { f = name("fn", substr($0, 4)); cob = ""; if (ob == program) keep(f); next }
    /^cfn=/ { f = name("fn", substr($0, 5)); if ((cob != "" ? cob : ob) == program) keep(f); cob = ""; next }
    FNR == 1 { delete names }
    function keep(f) {
        sub(/'"'"'[0-9]+$/, "", f)                 # a recursive call counted apart: name'"'"'2
        if (f ~ /^0x/ || f ~ /^\(/ || (f in seen)) return
        seen[f] = 1; print f
    }
' $(ls "$work"/start.* | sort -t. -k2 -n) > ui/startup-order.txt
echo "ui/startup-order.txt: $(wc -l < ui/startup-order.txt) functions"
