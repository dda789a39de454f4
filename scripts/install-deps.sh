#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the fuzz targets (clang
# with its sanitizer and libFuzzer runtimes) and the local web server need.
# Idempotent: does nothing (and prints nothing) when every package is present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config python3 python3-dateutil python3-icalendar python3-jinja2 python3-icu git
  libsqlite3-dev libicu-dev libssl-dev zlib1g-dev libminizip-dev
  libxml2-dev picojson-dev libmagick++-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 unzip icu-devtools lighttpd ca-certificates time
  dovecot-pop3d python3-aiosmtpd microsocks libpython3.11-testsuite
  chromium chromium-driver python3-selenium python3-zeep libxml2-utils
  clang libclang-rt-14-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
