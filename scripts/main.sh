#!/usr/bin/env bash
# Installs what the library needs, builds it, and runs the main job: a native
# scene file written and read back.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
nox_install_packages "${NOX_PACKAGES[@]}"
nox_configure_and_build -DNOX_BUILD_TESTS=OFF -DNOX_BUILD_BENCH=OFF
"$NOX_BUILD_DIR/Examples/native_roundtrip" "${1:-/tmp/nox-example}"
