#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a consumer
# project against it through find_package and through pkg-config.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/cartaris/Nrv_streams.h"

cmake -S "$src/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/consumer/consumer"

libdir=$(ls -d "$work"/prefix/lib*/pkgconfig | head -1)
PKG_CONFIG_PATH="$libdir" c++ -o "$work/pc" "$src/consumer/main.cpp" \
    $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs cartaris)
LD_LIBRARY_PATH="$(dirname "$libdir")" "$work/pc"
