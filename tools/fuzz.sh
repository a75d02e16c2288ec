#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) in build-fuzz and runs each for SECONDS
# (default 60), one after the other, then prints per target the executions, the coverage (edges and
# features) and the crashes, and a last line "N passed, M failed".
#   bash tools/fuzz.sh [SECONDS]
# FUZZ_TARGETS limits the targets ("settings chip project cli_args dts_import"); FUZZ_BUILD_DIR moves the
# build folder. The corpus grows in build-fuzz/corpus/TARGET; a crash leaves its input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

secs=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=${FUZZ_TARGETS:-settings chip project cli_args dts_import}
jobs=${JOBS:-$(nproc)}

bash tools/install_deps.sh

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMUXSMITH_FUZZ=ON -DMUXSMITH_TESTS=OFF -DMUXSMITH_WERROR=ON "${launcher[@]}" >/dev/null
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
nice cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"

# Seeds: the demo files, the test fixtures and the hand-made inputs of fuzz/seeds; the longest input each
# target accepts.
seeds() {
  case "$1" in
    settings) echo config.json fuzz/seeds/settings/* ;;
    chip) echo data/CV7100.json tests/fixtures/cli/data/*.json tests/fixtures/rules/data/*.json \
            tests/fixtures/library/*.json ;;
    project) echo data/*.ppr tests/fixtures/cli/*.ppr tests/fixtures/rules/*.ppr tests/fixtures/library/*.ppr \
               fuzz/seeds/project/* ;;
    cli_args) echo fuzz/seeds/cli_args/* ;;
    dts_import) echo tests/fixtures/import/* fuzz/seeds/dts_import/* ;;
  esac
}
max_len() {
  case "$1" in
    # Room for files nested to the readers' depth limit and just past it.
    settings) echo 196608 ;; chip) echo 262144 ;; project) echo 196608 ;; cli_args) echo 512 ;;
    dts_import) echo 65536 ;;
  esac
}
dict() {
  case "$1" in cli_args) echo fuzz/dict/cli.dict ;; dts_import) echo fuzz/dict/dts.dict ;; *) echo fuzz/dict/json.dict ;; esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
passed=0
failed=0
summary=()
for t in $targets; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  log="$build/fuzz_$t.log"
  mkdir -p "$corpus" "$artifacts"
  # shellcheck disable=SC2046
  cp $(seeds "$t") "$corpus/"
  before=$(find "$artifacts" -type f | wc -l)
  set +e
  (cd "$build/fuzz" && nice ./"fuzz_$t" -max_total_time="$secs" -max_len="$(max_len "$t")" \
    -dict="$root/$(dict "$t")" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$root/$artifacts/" "$root/$corpus") >"$log" 2>&1
  rc=$?
  set -e
  after=$(find "$artifacts" -type f | wc -l)
  crashes=$((after - before))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  line="fuzz_$t: ${execs:-0} executions (${rate:-0}/s), coverage ${cov:-0} edges ${ft:-0} features, $crashes crash(es)"
  if [ "$rc" -eq 0 ] && [ "$crashes" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    line="$line: FAILED (exit $rc, log $log)"
    grep -E 'ERROR|property violated|runtime error|SUMMARY' "$log" | head -5 >&2 || true
  fi
  summary+=("$line")
  echo "$line"
done

echo
for line in "${summary[@]}"; do echo "$line"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
