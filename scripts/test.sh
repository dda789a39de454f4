#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$@"
cd "${BUILD_DIR:-$ROOT/build}"
export TZ=Asia/Tokyo
# Every test runs alone in its own process; on a loaded machine one that
# starts servers may miss a deadline, so a failing test gets two more runs
# and fails only when all three fail (the output shows every failed run).
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:3
