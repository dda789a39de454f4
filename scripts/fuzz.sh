#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) into build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each target for
# the given seconds (default 30), all at once, one per core. Each starts from
# its seed corpus (see run_target); what it learns stays in the build
# dir. Fails when any target finds a crash, a leak, a slow input (-timeout)
# or a blow-up of memory (-rss_limit_mb); the input is kept under
# build-fuzz/artifacts/<target>/.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${1:-30}"
shift || true

# Every target; each checks a property of its input, see its source.
TARGETS=(
  csv bulletinrows ini zip hvalue charset charrefs datetime regex scrambler
  record_strict record_lenient request requestdecoder draftkey dbdraftfile dbvalues dbcalc dbindex dbconditions dbsearchdraft dbformview dbcsvrows
  dbcsvimport
  dbcopier
  dbvalueviewer
  dbtagviewer
  dbfieldinput
  dbformreaders
  dbmailrecordforms
  dblookupkeys
  dbusersync
  dbnotifyheaders
  dbtemplatearchive
  dbonlinecatalogue
  http_response json
  xml html sanitizer xmlrpc
  template compiled multipart maintenance resource logincookie xpath papirequest papiheader
  papiparams
  papimessageparams
  papischedule
  openauth holidays passworddigest schedulecsv modules
  base64 mime mimeheader mailaddress maildate mailreplies mbox vobject texttokens mailserver
  oauthtoken oauthjson mailreceivestate mailfilter alertqueuefile
  addressindex addresssearch addresscsvrows mailhistory mailmboximport mailcommandfilter
  workflowformimport workflowroute reportsearch reportcsvrows workflowsearch
  statusfilenames biztoken portalxml cabinetrecords cabinetnames
  notifymail whatsnewfiles projectcsvrows
  appinit autologintoken
  searchtext userdatarows usercsvrows
  csvdraft commandargs
  txapitoken
  commonauthdomain
  messagecommandbox
  parseparameter
  mailcommandaddress
  designxml richtextinput
  dbview
  dbstylesheet
  dbtotalingtree
  dbconditionformats
  dboplogline
  dbconvert
  dbmailimport
)
[ $# -gt 0 ] && TARGETS=("$@")

"$ROOT/scripts/install-deps.sh"
CC=clang CXX=clang++ BUILD_DIR="$BUILD_DIR" BUILD_TYPE=RelWithDebInfo "$ROOT/scripts/build.sh" \
  -DQV_FUZZ=ON -DQV_SYSTEM_ALLOCATOR=ON -DQV_STATIC_DEPS=OFF \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCHMARKS=OFF >/dev/null

run_target() {
  local target="$1" seconds="$2" build="$3" root="$4"
  # Seeds are in fuzz/corpus/<target>; record_strict and record_lenient share
  # those of fuzz/corpus/record; the template target starts from the
  # template language's test pages.
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/" seeds="$root/fuzz/corpus/$target"
  [ -d "$seeds" ] || seeds="$root/fuzz/corpus/${target%_*}"
  if [ "$target" = template ]; then
    seeds="$build/seeds/template"
    mkdir -p "$seeds" && cp "$root"/tests/code/script/fixtures/*.html "$seeds/"
  fi
  mkdir -p "$corpus" "$artifacts"
  # Leaks are faults; the ICU and minizip caches are not, and are freed at exit.
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$build/fuzz/$target" "$corpus" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts" \
    >"$build/logs/$target.log" 2>&1
}
export -f run_target
mkdir -p "$BUILD_DIR/logs"

status=0
printf '%s\n' "${TARGETS[@]}" |
  xargs -P "$(nproc)" -I{} bash -c 'run_target "$@"' _ {} "$SECONDS_EACH" "$BUILD_DIR" "$ROOT" || status=1

for target in "${TARGETS[@]}"; do
  log="$BUILD_DIR/logs/$target.log"
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  if grep -qE '^==[0-9]+==ERROR|^SUMMARY: |deadly signal|ALARM: working on the last Unit|out-of-memory|property violated' "$log"; then
    echo "FAIL $target (${runs:-?} runs): see $log"
    grep -m3 -E 'ERROR|SUMMARY|property violated|Test unit written' "$log" | sed 's/^/    /'
    status=1
  elif [ -z "$runs" ]; then
    # No final statistics: the target never ran (no seed folder, no binary).
    echo "FAIL $target (did not run): see $log"
    tail -2 "$log" | sed 's/^/    /'
    status=1
  else
    echo "ok   $target: ${runs:-?} runs in ${SECONDS_EACH}s"
  fi
done
exit "$status"
