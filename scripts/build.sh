#!/usr/bin/env bash
# Configures and builds one CMake preset (default: "default"): scripts/build.sh [PRESET]
# (HYV_JOBS sets the number of parallel jobs; default: one per processor)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
jobs="${HYV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" 2>&1 | grep -v -E '^\[ *[0-9]+%\]|^-- ' || true
cmake --build --preset "$preset" -j "$jobs" >/dev/null
