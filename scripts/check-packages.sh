#!/usr/bin/env bash
# Checks that scripts/packages.txt is complete for what a build really used.
#
# Every CMake package and tool that a configure step found under /usr (the
# *_DIR entries of its CMakeCache.txt, its pkg-config libraries, its compiler
# and the readers the tests run) and every shared
# library that a built executable loads (ldd) belongs to a Debian package. Each
# of those packages must be listed for the given purposes, or be pulled in by
# the listed ones (apt's dependency closure, without recommends). Otherwise the
# check fails and names the missing packages, so that a newcomer's ./run and
# ./test never stop on a package that only happened to be installed here.
#
# Usage: check-packages.sh [--list FILE] --purposes "build test"
#                          [--cache CMakeCache.txt]... [--exe FILE]... [--exe-dir DIR]...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$here/packages.txt"
purposes=""
caches=()
exes=()
exe_dirs=()
while [ $# -gt 0 ]; do
    case "$1" in
        --list) list="$2"; shift 2 ;;
        --purposes) purposes="$2"; shift 2 ;;
        --cache) caches+=("$2"); shift 2 ;;
        --exe) exes+=("$2"); shift 2 ;;
        --exe-dir) exe_dirs+=("$2"); shift 2 ;;
        *) echo "check-packages: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ -n "$purposes" ] || { echo "check-packages: --purposes is required" >&2; exit 2; }
for tool in dpkg-query apt-cache ldd; do
    command -v "$tool" >/dev/null || { echo "check-packages: $tool is needed (a Debian system)" >&2; exit 2; }
done

# The packages listed for the purposes.
# shellcheck disable=SC2086 # the purposes are words
mapfile -t listed < <(LIMENTOR_PACKAGE_LIST="$list" "$here/listed-packages.sh" $purposes)
[ ${#listed[@]} -gt 0 ] || { echo "check-packages: $list lists nothing for: $purposes" >&2; exit 1; }

# What the build used under /usr: the config file of every CMake package found
# (a package folder may be shared, its config file is not), the libraries of
# the pkg-config modules, the compiler and the tools the tests run.
used=()
add_used() {
    [[ "$1" == /usr/* && "$1" != /usr/local/* && -e "$1" ]] && used+=("$1")
    return 0
}
for cache in "${caches[@]}"; do
    [ -f "$cache" ] || { echo "check-packages: no such file $cache" >&2; exit 2; }
    while IFS='=' read -r key value; do
        name="${key%%:*}"
        case "$key" in
            *_DIR:PATH)
                pkg="${name%_DIR}"
                lower="$(tr '[:upper:]' '[:lower:]' <<<"$pkg")"
                if [ -f "$value/${pkg}Config.cmake" ]; then add_used "$value/${pkg}Config.cmake"
                elif [ -f "$value/${lower}-config.cmake" ]; then add_used "$value/${lower}-config.cmake"
                else add_used "$value"; fi ;;
            pkgcfg_lib_*:FILEPATH | CMAKE_CXX_COMPILER:FILEPATH | CMAKE_C_COMPILER:FILEPATH | LIMENTOR_*:FILEPATH)
                IFS=';' read -ra parts <<<"$value"
                for v in "${parts[@]}"; do add_used "$v"; done ;;
        esac
    done < <(grep -E '^[A-Za-z0-9_.+-]+:(PATH|FILEPATH)=' "$cache")
done
for dir in "${exe_dirs[@]}"; do
    while IFS= read -r -d '' f; do
        # ELF executables only: scripts and data files load nothing.
        [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && exes+=("$f")
    done < <(find "$dir" -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print0)
done
for exe in "${exes[@]}"; do
    [ -x "$exe" ] || { echo "check-packages: no such executable $exe" >&2; exit 2; }
    if ldd "$exe" | grep -q 'not found'; then
        echo "check-packages: $exe loads libraries that are not installed:" >&2
        ldd "$exe" | grep 'not found' >&2
        exit 1
    fi
    while read -r lib; do used+=("$lib"); done < <(ldd "$exe" | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}')
done
mapfile -t used < <(printf '%s\n' "${used[@]}" | sort -u)

# Which package owns a path; merged /usr means a library may be known to dpkg
# under /lib or under /usr/lib, and a symlink by its target. One dpkg query for
# all candidates: a query reads the whole package database.
candidates_of() { printf '%s\n' "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr$1"; }
declare -A owner_of=()
mapfile -t all_candidates < <(for path in "${used[@]}"; do candidates_of "$path"; done | grep '^/' | sort -u)
while IFS= read -r line; do
    [[ "$line" == diversion* ]] && continue
    path="/${line#*: /}"
    # "a:amd64, b: /path" -> "a b"
    owner_of["$path"]="$(echo "${line%%: /*}" | tr ',' '\n' | sed -E 's/^ +//; s/:[a-z0-9]+$//' | tr '\n' ' ')"
done < <(dpkg-query -S "${all_candidates[@]}" 2>/dev/null || true)
owners_of() {
    local candidate
    while IFS= read -r candidate; do
        if [ -n "${owner_of[$candidate]:-}" ]; then
            echo "${owner_of[$candidate]}"
            return 0
        fi
    done < <(candidates_of "$1")
    return 1
}

# The packages that installing the list brings, recommends left out.
closure="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${listed[@]}" 2>/dev/null | grep -v '^ ' | tr -d '<>' | sed -E 's/:[a-z0-9]+$//' | sort -u)"
# Every Debian system has the essential and required packages (a minimal
# debootstrap is exactly those), so they need no listing.
closure+=$'\n'"$(dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' | awk '$2 == "required" || $3 == "yes" {print $1}')"
in_closure() { grep -qxF "$1" <<<"$closure"; }

declare -A missing=()
unowned=()
for path in "${used[@]}"; do
    if ! owners="$(owners_of "$path")"; then
        unowned+=("$path")
        continue
    fi
    ok=0
    for p in $owners; do in_closure "$p" && { ok=1; break; }; done
    if [ $ok -eq 0 ]; then
        first="${owners%% *}"
        missing["$first"]+="${missing[$first]:+, }$path"
    fi
done

status=0
if [ ${#unowned[@]} -gt 0 ]; then
    echo "check-packages: these files the build used belong to no Debian package:" >&2
    printf '  %s\n' "${unowned[@]}" >&2
    status=1
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "check-packages: $list is incomplete for \"$purposes\"; add these packages:" >&2
    for p in $(printf '%s\n' "${!missing[@]}" | sort); do
        echo "  $p   (needed for ${missing[$p]})" >&2
    done
    status=1
fi
[ $status -eq 0 ] && echo "check-packages: ${#used[@]} files used, every one from the packages listed for \"$purposes\""
exit $status
