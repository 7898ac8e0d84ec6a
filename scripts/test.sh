#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   scripts/test.sh          the debug build
#   scripts/test.sh asan     the address + undefined-behaviour sanitizer build, then a short run
#                            of every fuzz target (scripts/fuzz.sh, $FUZZ_SECONDS per target)
# Every server test runs on SQLite and on a throwaway PostgreSQL (scripts/postgres.sh), which is
# stopped and removed however the run ends.
# The debug build also checks the code's format and clang-tidy findings (scripts/lint-code.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${1:-debug}"
case "$preset" in debug|release|asan) ;; *) echo "usage: scripts/test.sh [debug|release|asan]" >&2; exit 2 ;; esac

bash "$here/scripts/install-deps.sh"
cd "$here"
jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
# Headless: no display, no sound card.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
bash "$here/scripts/postgres.sh" run ctest --preset "$preset" -j "$jobs"
# Kills of the real game around the stores' file events and at random (scripts/crash-test.sh).
if [ "$preset" = debug ]; then bash "$here/scripts/crash-test.sh" --kills "${CRASH_KILLS:-60}"; fi
# Every shipped edition's content: the packages and dictionaries, then the content rules
# (counts, duplicates, answers, and every text measured against its button in the real font).
"build/$preset/velquor-tools" check
"build/$preset/velquor-tools" lint
# The code itself, once: formatting and clang-tidy over the debug build's compile commands.
if [ "$preset" = debug ]; then
  bash "$here/scripts/lint-code.sh" "build/$preset"
fi
# The parsers of outside input under libFuzzer, briefly: the same sanitizers, new inputs.
if [ "$preset" = asan ]; then
  bash "$here/scripts/fuzz.sh" "${FUZZ_SECONDS:-5}"
fi
