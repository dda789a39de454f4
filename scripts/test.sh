#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$@"
cd "${BUILD_DIR:-$ROOT/build}"
export TZ=Asia/Tokyo
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
