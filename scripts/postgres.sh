#!/usr/bin/env bash
# A throwaway PostgreSQL for the tests and benchmarks: a new cluster in a temporary folder,
# listening on a free port of 127.0.0.1 only, trust authentication from 127.0.0.1 alone, no
# Unix socket, durability off (the data is thrown away). It never touches the cluster that
# Debian's package creates, nor any other one. Run as root, the cluster belongs to the
# `postgres` system user (initdb refuses root).
#
#   pg="$(bash scripts/postgres.sh start)"; eval "$pg"
#                                               sets VELQUOR_TEST_POSTGRES (the address,
#                                               postgresql://velquor@127.0.0.1:PORT/postgres)
#                                               and VELQUOR_PG_DIR (the folder)
#   trap 'bash scripts/postgres.sh stop "$VELQUOR_PG_DIR"' EXIT
#   bash scripts/postgres.sh stop DIR           stops that cluster and removes its folder
#   bash scripts/postgres.sh run CMD [ARG...]   runs CMD with VELQUOR_TEST_POSTGRES set, and
#                                               stops the cluster however CMD ends
set -euo pipefail

bin="${POSTGRES_BIN:-}"
if [ -z "$bin" ]; then
    for candidate in /usr/lib/postgresql/*/bin; do
        [ -x "$candidate/initdb" ] && bin="$candidate"
    done
fi
marker=".velquor-throwaway-postgres"

owner_run() {
    if [ "$(id -u)" -eq 0 ]; then
        # From a folder the owner can enter: root's working folder may be closed to it.
        (cd / && runuser -u "$pg_user" -- "$@")
    else
        "$@"
    fi
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts the cluster and sets pg_dir and pg_address in this shell.
start() {
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
        echo "[postgres] no PostgreSQL server binaries (install the postgresql package)" >&2
        return 1
    fi
    pg_user="$(id -un)"
    if [ "$(id -u)" -eq 0 ]; then
        pg_user="${POSTGRES_USER_ACCOUNT:-postgres}"
        if ! id "$pg_user" >/dev/null 2>&1; then
            echo "[postgres] run as root, the cluster needs the unprivileged user $pg_user" >&2
            return 1
        fi
    fi
    local base="${TMPDIR:-/tmp}"
    # The cluster's owner must reach its folder: root's own TMPDIR may be closed to it.
    if [ "$(id -u)" -eq 0 ] && ! runuser -u "$pg_user" -- test -x "$base"; then base=/tmp; fi
    pg_dir="$(mktemp -d "$base/velquor-pg.XXXXXX")"
    local dir="$pg_dir"
    touch "$dir/$marker"
    [ "$(id -u)" -eq 0 ] && chown "$pg_user" "$dir"
    if ! owner_run "$bin/initdb" -D "$dir/data" --username=velquor --auth=trust \
        --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
        echo "[postgres] initdb failed:" >&2
        cat "$dir/initdb.log" >&2
        rm -rf "$dir"
        pg_dir=""
        return 1
    fi
    printf 'host all all 127.0.0.1/32 trust\n' | owner_run tee "$dir/data/pg_hba.conf" >/dev/null
    # A port picked now can be taken before the server binds it: try a few.
    local port="" attempt
    for attempt in 1 2 3 4 5; do
        port="$(free_port)"
        if owner_run "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
            -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories= \
                -c max_connections=400 -c fsync=off -c synchronous_commit=off \
                -c full_page_writes=off" >/dev/null 2>&1; then
            break
        fi
        port=""
    done
    if [ -z "$port" ]; then
        echo "[postgres] the server did not start:" >&2
        tail -n 20 "$dir/server.log" >&2 || true
        rm -rf "$dir"
        pg_dir=""
        return 1
    fi
    pg_address="postgresql://velquor@127.0.0.1:$port/postgres"
    echo "[postgres] running on 127.0.0.1:$port in $dir" >&2
}

stop() {
    local dir="${1:-}"
    # Only a folder this script made is ever removed.
    if [ -z "$dir" ] || [ ! -f "$dir/$marker" ]; then
        echo "[postgres] $dir is not a throwaway cluster of this script" >&2
        return 1
    fi
    dir="$(cd "$dir" && pwd)"
    pg_user="$(stat -c %U "$dir")"
    if [ -f "$dir/data/postmaster.pid" ]; then
        owner_run "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 ||
            echo "[postgres] pg_ctl stop failed for $dir" >&2
    fi
    rm -rf "$dir"
}

case "${1:-}" in
    start)
        start
        echo "export VELQUOR_TEST_POSTGRES=$pg_address"
        echo "export VELQUOR_PG_DIR=$pg_dir"
        ;;
    stop) stop "${2:-}" ;;
    run)
        shift
        [ $# -gt 0 ] || { echo "usage: scripts/postgres.sh run CMD [ARG...]" >&2; exit 2; }
        # The traps come first, so a signal while the cluster starts still removes it.
        pg_dir=""
        trap '[ -z "$pg_dir" ] || stop "$pg_dir"' EXIT
        trap 'exit 130' INT TERM
        start
        VELQUOR_TEST_POSTGRES="$pg_address" "$@"
        ;;
    *)
        echo "usage: scripts/postgres.sh start | stop DIR | run CMD [ARG...]" >&2
        exit 2
        ;;
esac
