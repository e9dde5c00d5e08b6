#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
source scripts/ccache-env.sh
BUILD_DIR="${QV_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR"
# Window tests run offscreen; every test gets its own temporary program folder.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 300 -LE e2e
# The end-to-end tests drive the real program with clicks and keys on virtual displays of
# their own; they run one after another, so that a machine busy with other tests does not
# make a window come up after the click meant for it.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j 1 --timeout 300 -L e2e
