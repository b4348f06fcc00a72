#!/usr/bin/env bash
# Installs what the suite needs, builds, and runs the whole test suite.
# Extra arguments go to cmake (e.g. -DNOX_SANITIZE=ON with NOX_BUILD_DIR=build-asan).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
nox_install_packages "${NOX_PACKAGES[@]}" "${NOX_CHECK_PACKAGES[@]}"
nox_configure_and_build -DNOX_BUILD_TESTS=ON "$@"
ctest --test-dir "$NOX_BUILD_DIR" --output-on-failure -j "$(nproc)"
