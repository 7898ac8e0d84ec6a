#!/usr/bin/env bash
# Installs what is missing, builds the release game, and starts it in a window on the
# build's edition (English unless told otherwise). Extra arguments go to the game:
#   scripts/play.sh --edition DE
# The game's online services go to the setting web.baseAddress (by default a velquor-server at
# http://127.0.0.1:8431; without one the game plays offline), the consent's location check to
# consent.locationEndpoint on the same server:
#   scripts/play.sh --server https://quiz.example.org   a server elsewhere
#   scripts/play.sh --with-server                      builds and starts a velquor-server here
#                                                      for this game (on a free port, its data
#                                                      where scripts/serve.sh keeps it) and
#                                                      stops it when the game ends
set -euo pipefail
# The game's settings that name the server at ADDRESS.
server_settings() {
  printf '%s\n' --set "web.baseAddress=$1" --set "consent.locationEndpoint=$1/consent/location"
}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
server=""
with_server=""
game_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --server)
      [ $# -ge 2 ] || { echo "play.sh: --server needs an address (http://HOST:PORT)" >&2; exit 2; }
      server="$2"; shift 2 ;;
    --server=*) server="${1#--server=}"; shift ;;
    --with-server) with_server=1; shift ;;
    *) game_args+=("$1"); shift ;;
  esac
done
if [ -n "$server" ] && [ -n "$with_server" ]; then
  echo "play.sh: --server and --with-server exclude each other" >&2
  exit 2
fi

bash "$here/scripts/install-deps.sh"
cd "$here"
cmake --preset release >/dev/null
targets=(--target velquor)
[ -n "$with_server" ] && targets+=(--target velquor-server)
cmake --build --preset release -j "$(nproc)" "${targets[@]}"

if [ -z "$with_server" ]; then
  if [ -n "$server" ]; then
    server="${server%/}"
    mapfile -t settings < <(server_settings "$server")
    game_args=("${settings[@]}" "${game_args[@]}")
  fi
  exec "$here/build/release/velquor" "${game_args[@]}"
fi

data="${VELQUOR_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/velquor-server}"
mkdir -p "$data"
out="$data/play-server.out"
"$here/build/release/velquor-server" --port 0 --data-dir "$data" \
  --set "accessLog=$data/access.log" >"$out" 2>"$data/play-server.err" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
# Its first line names the address it listens on.
address=""
for _ in $(seq 100); do
  line="$(head -n 1 "$out" 2>/dev/null || true)"
  case "$line" in "velquor-server listening on "*) address="${line#velquor-server listening on }"; break ;; esac
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "play.sh: velquor-server did not start:" >&2
  cat "$data/play-server.err" >&2
  exit 1
fi
echo "[play] velquor-server at $address, data in $data (access log: $data/access.log)"
mapfile -t settings < <(server_settings "$address")
"$here/build/release/velquor" "${settings[@]}" "${game_args[@]}"
