#!/usr/bin/env bash
# The crash campaign: plays sessions of paid games on the real game through its automation
# console (headless, on the virtual clock) and kills it with SIGKILL, at numbered file events
# of the stores (an LD_PRELOAD shim, just before or just after the event) and at random
# moments. After each kill a fresh process reopens the same data folder; the bank and the
# stored totals must be those of the game ends acknowledged before the kill, or those plus the
# one whose commit was under way, and the store must open as it is. Fails on any violation,
# keeping the folders of the kills that showed it.
#   scripts/crash-test.sh [--kills N] [--seed N] [--jobs N] [--preset debug|release|asan]
#                         [--work DIR] [--random-share PERCENT] [--keep]
# Defaults: 60 kills, seed 1, one job a core, the debug build, build/<preset>/crash/run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kills=60
seed=1
jobs="$(nproc)"
preset=debug
work=""
extra=()
usage() {
  echo "usage: scripts/crash-test.sh [--kills N] [--seed N] [--jobs N] [--preset debug|release|asan] [--work DIR] [--random-share PERCENT] [--keep]" >&2
  exit 2
}
number() { case "$1" in '' | *[!0-9]*) usage ;; esac; }
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) number "${2:-}"; kills="$2"; shift 2 ;;
    --seed) number "${2:-}"; seed="$2"; shift 2 ;;
    --jobs) number "${2:-}"; jobs="$2"; shift 2 ;;
    --preset) preset="${2:-}"; shift 2 ;;
    --work) work="${2:-}"; [ -n "$work" ] || usage; shift 2 ;;
    --random-share) number "${2:-}"; extra+=(--random-share "$2"); shift 2 ;;
    --keep) extra+=(--keep); shift ;;
    *) usage ;;
  esac
done
case "$preset" in debug|release|asan) ;; *) usage ;; esac
[ "$kills" -ge 1 ] && [ "$jobs" -ge 1 ] || usage

cd "$here"
build="build/$preset"
[ -f "$build/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target velquor -j "$jobs" >/dev/null

# The shim and the driver are small: built here, again only when their source changed.
tools="$build/crash"
mkdir -p "$tools"
src="$here/tools/crash"
if [ ! -f "$tools/kill_shim.so" ] || [ "$src/kill_shim.c" -nt "$tools/kill_shim.so" ]; then
  cc -O2 -shared -fPIC -Wall -Wextra -Wno-format-truncation -o "$tools/kill_shim.so" \
    "$src/kill_shim.c" -ldl
fi
if [ ! -f "$tools/crash_driver" ] || [ "$src/crash_driver.cpp" -nt "$tools/crash_driver" ]; then
  c++ -std=c++20 -O2 -Wall -Wextra -pthread -o "$tools/crash_driver" "$src/crash_driver.cpp"
fi

work="${work:-$tools/run}"
rm -rf "$work"
mkdir -p "$work"
status=0
"$tools/crash_driver" --game "$here/$build/velquor" --shim "$here/$tools/kill_shim.so" \
  --work "$work" --kills "$kills" --seed "$seed" --jobs "$jobs" ${extra[@]+"${extra[@]}"} || status=$?
if [ "$status" -ne 0 ]; then
  echo "[crash] FAILED; the folders are kept in $work" >&2
  exit "$status"
fi
