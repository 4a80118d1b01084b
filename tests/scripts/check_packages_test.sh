#!/usr/bin/env bash
# The package-list check passes on the real list and fails, naming the
# package, on a list that lacks one the build needs.
# Usage: check_packages_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src="$1"
build="$2"
check="$src/scripts/check-packages.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

args=(--purposes "build test" --cache "$build/CMakeCache.txt" --exe "$build/program/limentor")
if ! "$check" --list "$src/scripts/packages.txt" "${args[@]}" >"$work/out" 2>&1; then
    echo "FAIL: the check rejects the real package list:"; cat "$work/out"; failures=$((failures + 1))
fi

# Each removed package is needed in its own way: a CMake package, a
# pkg-config module, the Qt module the program links, the compiler (which the
# check names by the package that owns it, g++-12).
while read -r removed named; do
    awk -v p="$removed" '{ out = ""; for (i = 1; i <= NF; ++i) if ($i != p) out = out (out == "" ? "" : " ") $i; print out }' \
        "$src/scripts/packages.txt" >"$work/packages.txt"
    if "$check" --list "$work/packages.txt" "${args[@]}" >"$work/out" 2>&1; then
        echo "FAIL: the check accepts a list without $removed"; failures=$((failures + 1))
    elif ! grep -qF "  $named   (needed for" "$work/out"; then
        echo "FAIL: without $removed the check does not name $named:"; cat "$work/out"; failures=$((failures + 1))
    else
        echo "ok: without $removed the check fails and names $named"
    fi
done <<'CASES'
libqt6opengl6-dev libqt6opengl6-dev
libxml2-dev libxml2-dev
qt6-charts-dev qt6-charts-dev
g++ g++-12
CASES
exit $failures
