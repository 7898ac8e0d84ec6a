#!/usr/bin/env bash
# Installs what is missing, builds velquor-server (the release build, build/release/) and
# starts it in the foreground on its defaults: http://127.0.0.1:8431, SQLite, the access log on
# standard output. Its data lives in $VELQUOR_SERVER_DATA, by default
# ${XDG_DATA_HOME:-~/.local/share}/velquor-server/. Extra arguments go to the server and win
# over these (see velquor-server --help):
#   scripts/serve.sh --port 9000
#   scripts/serve.sh --database postgresql://velquor@127.0.0.1:5432/velquor
#   SERVE_PRESET=debug scripts/serve.sh       the debug build instead
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${SERVE_PRESET:-release}"
case "$preset" in debug|release) ;; *) echo "serve.sh: SERVE_PRESET is debug or release" >&2; exit 2 ;; esac
data="${VELQUOR_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/velquor-server}"

bash "$here/scripts/install-deps.sh" >&2
cd "$here"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target velquor-server >&2
mkdir -p "$data"
echo "[serve] the $preset build of velquor-server, data in $data" >&2
exec "$here/build/$preset/velquor-server" --data-dir "$data" "$@"
