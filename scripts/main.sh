#!/usr/bin/env bash
# Installs what the library needs, builds it with the host tool, and runs the
# main job: the scene tree of the sample native file (or of the file given).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
nox_install_packages "${NOX_PACKAGES[@]}"
nox_configure_and_build -DNOX_BUILD_TESTS=OFF -DNOX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Release
"$NOX_BUILD_DIR/Tools/nox" info "${1:-$NOX_ROOT/Tools/samples/sample.nox}"
