#!/usr/bin/env bash
# A random user for MINUTES (default 30): the AddressSanitizer + UBSan build of muxsmith runs under Xvfb with
# a window manager, in a program folder of its own, and tools/soak_driver.py clicks, types, opens, edits,
# undoes, saves and closes at random, answering every dialog. Passes when the program neither crashed nor
# printed a sanitizer report, every saved file opens, and the last save equals what the window exported.
#   bash tools/soak.sh [MINUTES]
# SOAK_SEED repeats a run; SOAK_TRACE=1 prints every xdotool command; SOAK_KEEP=1 keeps the scratch folder.
# Builds in build-asan (BUILD_DIR moves it); SOAK_BIN_DIR runs the muxsmith and muxsmith-cli of that folder
# instead, without building.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
minutes=${1:-30}
build=${BUILD_DIR:-build-asan}

if [ -n "${SOAK_BIN_DIR:-}" ]; then
  bin=$SOAK_BIN_DIR
else
  BUILD_DIR="$build" SANITIZE=1 GUI_TESTS=0 TARGETS="muxsmith muxsmith-cli" bash tools/dev.sh build
  bin=$build/bin
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/muxsmith_soak.XXXXXX")
if [ "${SOAK_KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/prog" "$work/sanitizer" "$work/home"
cp "$bin/muxsmith" "$bin/muxsmith-cli" "$root/config.json" "$work/prog/"
cp -r "$root/data" "$root/icon" "$work/prog/"
cp "$root/data/CV7100-EVB.ppr" "$work/demo.ppr"
cp "$root/data/CV7100-EVB.ppr" "$work/other.ppr"

# Reports go to files (one per process), so that none is lost in the program's other output.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$work/sanitizer/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/sanitizer/ubsan"
export NO_AT_BRIDGE=1

cat >"$work/session.sh" <<'SESSION'
set -u
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
# The program gets a home of its own: its instance lock lives there, and a muxsmith already running for
# this user (the developer's own, another soak) would otherwise be handed the start, and this one exit.
HOME="$WORK/home" "$WORK/prog/muxsmith" >"$WORK/program.log" 2>&1 &
app=$!
ASAN_OPTIONS= UBSAN_OPTIONS= python3 "$ROOT/tools/soak_driver.py" --pid "$app" --work "$WORK" \
  --cli "$WORK/prog/muxsmith-cli" --data "$WORK/prog/data" --project "$WORK/demo.ppr" \
  --other "$WORK/other.ppr" --minutes "$MINUTES" \
  ${SOAK_SEED:+--seed "$SOAK_SEED"} ${SOAK_TRACE:+--trace}
driver=$?
# The program is ended by its own Quit; one that does not go within 20 s is stopped.
if kill -0 "$app" 2>/dev/null; then
  xdotool search --onlyvisible --pid "$app" --name "" >/dev/null 2>&1 && xdotool key ctrl+q
  sleep 2
  for w in $(xdotool search --onlyvisible --pid "$app" --name "" 2>/dev/null); do xdotool key --window "$w" Tab Return; done
  for _ in $(seq 20); do kill -0 "$app" 2>/dev/null || break; sleep 1; done
  kill "$app" 2>/dev/null
fi
wait "$app"
status=$?
kill "$wm" 2>/dev/null
echo "program exit status $status"
exit $driver
SESSION

set +e
WORK="$work" ROOT="$root" MINUTES="$minutes" xvfb-run -a -s '-screen 0 1600x900x24' bash "$work/session.sh" | tee "$work/driver.log"
driver=${PIPESTATUS[0]}
set -e

reports=$(find "$work/sanitizer" -type f | wc -l)
if [ "$reports" -gt 0 ]; then
  echo "soak: sanitizer report(s):"
  cat "$work"/sanitizer/* | head -60
fi
actions=$(sed -n 's/^soak: \([0-9]*\) actions.*/\1/p' "$work/driver.log" | tail -1)
if [ "$driver" -eq 0 ] && [ "$reports" -eq 0 ]; then
  echo "soak: ${actions:-0} actions in $minutes minute(s): no crash, no sanitizer report, every check held"
  echo "1 passed, 0 failed"
else
  echo "soak: ${actions:-0} actions in $minutes minute(s): FAILED (program log: $work/program.log)"
  tail -20 "$work/program.log" || true
  echo "0 passed, 1 failed"
  exit 1
fi
