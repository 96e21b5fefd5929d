#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer:
#   base < core (link, archive, reading, reports, current, adapter, diagnostics, store, collector)
#   < options < widgets < windows (*/ui) < app < programs (gui, cli, sim).
# The windowless programs (cli, sim) never include widgets, windows or app
# (the one drawing the cli does offscreen, widgets/ChartPicture.h, excepted),
# and no library includes a program's header. Core code gets its settings as
# option structs (filled in options/): it fails when it includes
# base/Settings.h or calls settings(), or names process-wide state (the stop
# request, the message log, the data and reports folders, the report clock).
# Each core folder includes only the folders of the DEPS of its CMake list.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank_of() {   # path relative to src/ -> rank, or empty for no layer
    case "$1" in
        base/*) echo 0 ;;
        */ui/*) echo 4 ;;
        link/* | archive/* | reading/* | reports/* | current/* | adapter/* | diagnostics/* | store/* | collector/*) echo 1 ;;
        options/*) echo 2 ;;
        widgets/*) echo 3 ;;
        app/*) echo 5 ;;
        gui/* | cli/* | sim/*) echo 6 ;;
        *) echo "" ;;
    esac
}
name_of() {
    case "$1" in 0) echo base ;; 1) echo core ;; 2) echo options ;; 3) echo widgets ;;
                 4) echo windows ;; 5) echo app ;; 6) echo programs ;; esac
}

core_dirs="link archive reading reports current adapter diagnostics store collector"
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
        elif [ "$to" -eq 6 ] && [ "${file%%/*}" != "${inc%%/*}" ]; then
            reason="includes another program's header"
        elif [[ "$file" == cli/* || "$file" == sim/* ]] && [ "$to" -ge 3 ] && [ "$to" -le 5 ] \
            && ! [[ "$file" == cli/* && "$inc" == widgets/ChartPicture.h ]]; then
            reason="a windowless program includes $(name_of "$to")"
        elif [ "$from" -eq 1 ] && [ "$inc" = base/Settings.h ]; then
            reason="core reads the settings (take an option struct instead)"
        fi
        if [ -n "$reason" ]; then
            echo "layer check: src/$file includes \"$inc\": $reason" >&2
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    # settings() reached without the header (through another include).
    if [ "$from" -eq 1 ] \
        && grep -nE '(^|[^A-Za-z0-9_.>])settings\(\)' "$file" | grep -vE '^[0-9]+:[[:space:]]*//' >/dev/null; then
        echo "layer check: src/$file calls settings(): core reads the settings (take an option struct instead)" >&2
        bad=1
    fi
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | tr '\n' '\0')

# Process-wide state a core file must not reach: the stop request travels with
# the session, log lines go through the session's or report's host, the data
# folder comes in the session's save rules, the reports folder and the report
# date in the report options.
core_globals='StopRequested|messageLog|setReportClock|ReportToday|reportsFolder\(\)|dataFolder\(\)'
while IFS= read -r hit; do
    name=$(grep -owE "$core_globals" "$hit" | head -1)
    echo "layer check: src/$hit: \"$name\" is process-wide state; pass it in through the host or the option struct" >&2
    bad=1
done < <(for d in $core_dirs; do
             find "$d" -path '*/ui' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print
         done | xargs grep -lwE "$core_globals" 2>/dev/null || true)

# Each core folder includes only itself, base and the folders its CMake list
# links (DEPS, followed through), so that the libraries' order holds.
deps_of() {   # folder -> the core folders named in the DEPS of its CMakeLists.txt
    sed -n '/kelvo_core_module/,/)/p' "$1/CMakeLists.txt" \
        | tr ' ()' '\n\n\n' | sed -n '/^DEPS$/,/^LIBS$/p' | sed -n 's/^kelvocore_//p'
}
reach_of() {  # folder -> itself and every folder its DEPS reach
    local todo="$1" seen="" d
    while [ -n "$todo" ]; do
        set -- $todo
        d=$1
        shift
        todo="$*"
        case " $seen " in *" $d "*) continue ;; esac
        seen="$seen $d"
        [ "$d" = base ] || todo="$todo $(deps_of "$d" | tr '\n' ' ')"
    done
    echo "$seen"
}
for d in $core_dirs; do
    reach=" $(reach_of "$d") "
    while IFS= read -r -d '' file; do
        while IFS= read -r inc; do
            to="${inc%%/*}"
            [ -e "$inc" ] && [ -d "$to" ] || continue
            case " $core_dirs " in *" $to "*) ;; *) continue ;; esac
            case "$reach" in *" $to "*) continue ;; esac
            echo "layer check: src/$file includes \"$inc\": $to is not in the DEPS of src/$d/CMakeLists.txt" >&2
            bad=1
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$d" -path '*/ui' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if [ "$bad" -ne 0 ]; then
    exit 1
fi
echo "layer check: every include looks down"
