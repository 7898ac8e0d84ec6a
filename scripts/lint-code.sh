#!/usr/bin/env bash
# Checks the C++ code: every tracked .cpp and .h formatted as .clang-format says, and
# clang-tidy with .clang-tidy over every translation unit of src/ (and server/), using the
# compile commands of a configured build. Fails on an unformatted file or on any finding.
#   scripts/lint-code.sh [BUILD_DIR]     default build/debug; jobs: $LINT_JOBS or nproc
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/debug}" && pwd)"
jobs="${LINT_JOBS:-$(nproc)}"
cd "$here"

for tool in clang-format clang-tidy; do
  command -v "$tool" >/dev/null || { echo "[lint] $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ ! -f "$build/compile_commands.json" ]; then
  echo "[lint] no $build/compile_commands.json: configure the build first" >&2
  exit 1
fi

failed=0

# Formatting: clang-format names each file and line that differs.
if ! git ls-files -z -- '*.cpp' '*.h' | xargs -0 -P "$jobs" -n 32 clang-format --dry-run --Werror; then
  echo "[lint] unformatted files above; fix them with clang-format -i FILE" >&2
  failed=1
fi

# clang-tidy, one translation unit per process, each writing its own log so parallel output
# does not interleave. A unit's log is shown only when it has findings.
logs="$(mktemp -d "${TMPDIR:-/tmp}/velquor-lint-XXXXXX")"
trap 'rm -rf "$logs"' EXIT
grep -o '"file": *"[^"]*"' "$build/compile_commands.json" | sed 's/^"file": *"//; s/"$//' |
  grep -E "^$here/(src|server)/" | sort -u > "$logs/units"
units="$(wc -l < "$logs/units")"
# A unit found clean is remembered in the build folder under a key of everything its verdict
# depends on: its own text, every project header (any header change checks every unit again),
# the compile commands, the checks and the tool's version. Only clean verdicts are kept.
cache="$build/lint-cache"
mkdir -p "$cache"
shared="$( { git ls-files -z -- 'src/*.h' 'server/*.h' | xargs -0 cat; cat .clang-tidy;
             clang-tidy --version; cat "$build/compile_commands.json"; } | sha256sum | cut -c1-64)"
tr '\n' '\0' < "$logs/units" | xargs -0 -P "$jobs" -I{} sh -c '
  log="$1/$(printf %s "$2" | tr / _).log"
  key="$(cat "$2" | sha256sum | cut -c1-64)-$4"
  [ -e "$5/$key" ] && exit 0
  if clang-tidy -p "$3" --quiet --warnings-as-errors="*" "$2" > "$log" 2>&1; then
    : > "$5/$key"
  else
    printf "%s\n" "$2" >> "$1/failed"
  fi
' _ "$logs" {} "$build" "$shared" "$cache"
if [ -s "$logs/failed" ]; then
  sort "$logs/failed" | while read -r unit; do
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$logs/$(printf %s "$unit" | tr / _).log"
  done
  echo "[lint] clang-tidy findings in $(wc -l < "$logs/failed") of $units translation units" >&2
  failed=1
else
  echo "[lint] clang-tidy: $units translation units clean"
fi
exit "$failed"
