#!/usr/bin/env bash
# Installs what is missing, builds the release game, and starts it in a window on the
# build's edition (English unless told otherwise). Extra arguments go to the game:
#   scripts/play.sh --edition DE
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
cd "$here"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target velquor
exec "$here/build/release/velquor" "$@"
