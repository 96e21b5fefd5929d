#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer:
#   base < core (link, archive, reading, reports, current, adapter, diagnostics)
#   < widgets < windows (*/ui) < app < programs (gui, cli, sim).
# The windowless programs (cli, sim) never include widgets, windows or app,
# and no library includes a program's header.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank_of() {   # path relative to src/ -> rank, or empty for no layer
    case "$1" in
        base/*) echo 0 ;;
        */ui/*) echo 3 ;;
        link/* | archive/* | reading/* | reports/* | current/* | adapter/* | diagnostics/*) echo 1 ;;
        widgets/*) echo 2 ;;
        app/*) echo 4 ;;
        gui/* | cli/* | sim/*) echo 5 ;;
        *) echo "" ;;
    esac
}
name_of() {
    case "$1" in 0) echo base ;; 1) echo core ;; 2) echo widgets ;; 3) echo windows ;;
                 4) echo app ;; 5) echo programs ;; esac
}

bad=0
while IFS= read -r -d '' file; do
    from=$(rank_of "$file")
    [ -n "$from" ] || continue
    while IFS= read -r inc; do
        to=$(rank_of "$inc")
        [ -n "$to" ] || continue
        [ -e "$inc" ] || continue   # not one of ours
        reason=""
        if [ "$to" -gt "$from" ]; then
            reason="$(name_of "$from") includes $(name_of "$to")"
        elif [ "$to" -eq 5 ] && [ "${file%%/*}" != "${inc%%/*}" ]; then
            reason="includes another program's header"
        elif [[ "$file" == cli/* || "$file" == sim/* ]] && [ "$to" -ge 2 ] && [ "$to" -le 4 ]; then
            reason="a windowless program includes $(name_of "$to")"
        fi
        if [ -n "$reason" ]; then
            echo "layer check: src/$file includes \"$inc\": $reason" >&2
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | tr '\n' '\0')

if [ "$bad" -ne 0 ]; then
    exit 1
fi
echo "layer check: every include looks down"
