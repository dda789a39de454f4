#!/usr/bin/env bash
# Installs what is missing, builds qv, makes an installation folder (unless
# one exists) and serves it with lighttpd on 127.0.0.1 in the foreground.
#   QV_HOME   installation folder (default: ./qv-home)
#   QV_PORT   port (default: 8080)
# Ctrl-C stops lighttpd and leaves nothing running.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
QV_HOME="${QV_HOME:-$ROOT/qv-home}"
export QV_PORT="${QV_PORT:-8080}"
"$ROOT/scripts/install-deps.sh"
# Only the program: the tests and benchmarks are scripts/test.sh's.
BUILD_TARGETS=qv "$ROOT/scripts/build.sh"
if [ ! -e "$QV_HOME/lighttpd.conf" ]; then
  "$ROOT/scripts/new-installation.sh" "$QV_HOME" "$BUILD_DIR/qv" >/dev/null
  # The stores it starts with: the main store (settings, no users yet) and
  # the applications' stores.
  env -u REQUEST_METHOD "$QV_HOME/qv.cgi" -x InitialStores
fi
echo "qv: http://127.0.0.1:$QV_PORT/qv.cgi"
exec lighttpd -D -f "$QV_HOME/lighttpd.conf"
