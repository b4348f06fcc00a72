#!/usr/bin/env bash
# Installs the built library into a fresh prefix, then builds the downstream
# program against it twice, with CMake's package and with pkg-config, and runs
# both on a native file: each must write an OBJ with its MTL. The installed
# tool must find its Inventor/VRML module and print SAMPLE.iv's tree as
# SAMPLE.iv.txt has it.
#   check.sh BUILD_DIR SAMPLE.nox [SAMPLE.iv]
set -euo pipefail
build=$1
sample=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
test -L "$work/prefix/lib/libNoxTranslators.so"
test -f "$work/prefix/include/NoxTranslators/Ilvo7Parser.h"
test -x "$work/prefix/bin/nox"
if [ $# -ge 3 ]; then
    LD_LIBRARY_PATH="$work/prefix/lib" "$work/prefix/bin/nox" info --quiet "$3" > "$work/iv.txt"
    cmp "$work/iv.txt" "$3.txt"
fi

cmake -S "$here" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" > "$work/configure.log"
cmake --build "$work/cmake-build" > "$work/build.log"
"$work/cmake-build/app" "$sample" "$work/viacmake"
test -s "$work/viacmake.obj" && test -f "$work/viacmake.mtl"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
c++ -o "$work/viapc" "$here/app.cpp" $(pkg-config --cflags --libs NoxTranslators)
LD_LIBRARY_PATH="$work/prefix/lib" "$work/viapc" "$sample" "$work/viapc"
test -s "$work/viapc.obj" && test -f "$work/viapc.mtl"
# The same file but for the name of its own MTL library.
cmp <(grep -v "^mtllib" "$work/viacmake.obj") <(grep -v "^mtllib" "$work/viapc.obj")
echo "downstream builds (CMake package and pkg-config) read the native file and wrote OBJ"
