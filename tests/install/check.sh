#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses it as a user does, with
# no LD_LIBRARY_PATH: runs the installed programs (also after moving the
# tree), compiles the installed headers, builds and runs a
# consumer through find_package and through pkg-config and, when the package
# has its Qt component, a Qt consumer through find_package(... COMPONENTS qt),
# and likewise for its interchange component.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH

# expect <what> <expected output> <command...>: runs the command and compares
# its whole standard output (standard error passes through).
expect() {
    local what=$1 want=$2 got
    shift 2
    if ! got=$("$@") || [ "$got" != "$want" ]; then
        printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$what" "$want" "$got"
        exit 1
    fi
    echo "ok   $what"
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$(dirname "$(ls -d "$prefix"/lib*/pkgconfig)")
inc=$prefix/include/cartaris

utm='32n 649187.875 5318235.614'
expect "installed cartaris runs" "$utm" "$prefix/bin/cartaris" geo utm 48 11
"$prefix/bin/cartaris" info | grep -q '^package  cartaris_rt'
echo "ok   installed cartaris info"

# Only the public headers are installed, and together they compile with
# nothing but <prefix>/include on the include path (the Qt adapter's need Qt:
# the Qt consumer compiles them).
for internal in Plt_font.h Cartaris_resources.h Nrv_gmsolver.h Nrv_geotrig.h Nrv_gdbfiles.h Nrv_gdbindex.h; do
    [ ! -e "$inc/$internal" ] || { echo "FAIL internal header installed: $internal"; exit 1; }
done
(cd "$inc" && ls | grep -v '^Qt_' | sed 's|.*|#include <cartaris/&>|') |
    c++ -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" -x c++ -
echo "ok   installed headers"

consumer_out="cartaris_rt 10
32 649187.875 5318235.614
caught: invalid reciprocal flattening"
cmake -S "$src/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
expect "find_package consumer" "$consumer_out" "$work/consumer/consumer"

export PKG_CONFIG_PATH=$lib/pkgconfig
case " $(pkg-config --cflags cartaris) " in
*-std=*) echo "FAIL the pkg-config flags force a language standard"; exit 1 ;;
esac
c++ -std=c++20 -o "$work/pc" "$src/consumer/main.cpp" $(pkg-config --cflags --libs cartaris)
expect "pkg-config consumer" "$consumer_out" "$work/pc"

if [ -f "$lib/cmake/cartaris/cartarisQtTargets.cmake" ]; then
    cmake -S "$src/consumer_qt" -B "$work/consumer_qt" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/consumer_qt" >/dev/null
    expect "Qt consumer" "40x30 ff0000
map 120x80 00ff00 left 10 pans 1" env QT_QPA_PLATFORM=offscreen "$work/consumer_qt/consumer_qt"
fi

if [ -f "$lib/cmake/cartaris/cartarisInterchangeTargets.cmake" ]; then
    cmake -S "$src/consumer_interchange" -B "$work/consumer_interchange" \
          -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/consumer_interchange" >/dev/null
    expect "interchange consumer" "equirect 3 points, area.jpg
caught: bad.map: line 1: not a .map file (one starts with \"OziExplorer Map Data File\")" \
        "$work/consumer_interchange/consumer_interchange"
fi

# The tree works wherever it is moved.
mv "$prefix" "$work/moved"
expect "moved cartaris runs" "$utm" "$work/moved/bin/cartaris" geo utm 48 11
