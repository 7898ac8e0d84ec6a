#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (the fuzz preset: clang, address and undefined-behaviour
# sanitizers) and runs each for a bounded time on a scratch copy of its committed seed corpus, so
# the committed corpus never changes. Fails on any crash, leak, time-out, memory blow-up or
# sanitizer report, naming the input that caused it.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     default 10; jobs for the build: $FUZZ_JOBS or nproc
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
case "$seconds" in '' | *[!0-9]* | 0) echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET]" >&2; exit 2 ;; esac
jobs="${FUZZ_JOBS:-$(nproc)}"
cd "$here"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

bin="$here/build/fuzz/fuzz"
work="$here/build/fuzz/runs"
rm -rf "$work"
mkdir -p "$work"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for seeds in "$here"/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  exe="$bin/fuzz_$target"
  [ -x "$exe" ] || { echo "[fuzz] no target built for the corpus $target" >&2; failed+=("$target"); continue; }
  corpus="$work/$target/corpus"
  artifacts="$work/$target/found"
  mkdir -p "$corpus" "$artifacts"
  cp "$seeds"* "$corpus/"
  log="$work/$target/log"
  # -timeout: one input taking that long is a hang; -rss_limit_mb: a blow-up, not a slow leak.
  if "$exe" "$corpus" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$artifacts/" -print_final_stats=1 > "$log" 2>&1; then
    runs="$(grep -o '^stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    echo "[fuzz] $target: clean, $runs inputs in ${seconds}s"
  else
    echo "[fuzz] $target: FAILED" >&2
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written|^==[0-9]+==' "$log" | head -20 >&2 || true
    for found in "$artifacts"/*; do
      [ -e "$found" ] && echo "[fuzz] reproducer: $found (run: $exe $found)" >&2
    done
    echo "[fuzz] full output: $log" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "[fuzz] failed: ${failed[*]}" >&2
  exit 1
fi
echo "[fuzz] every target clean"
