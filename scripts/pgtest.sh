#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and benchmarks: only a Unix socket, no TCP.
#   scripts/pgtest.sh start DIR [--durable]   initdb in DIR (made anew), start, wait until it answers
#   scripts/pgtest.sh stop DIR                stop it and remove DIR
# The server runs as an unprivileged user: as root (initdb refuses root) the user nobody, which
# owns DIR; otherwise the calling user. The socket is DIR/.s.PGSQL.5432, the superuser role is
# "kvital" with trust authentication, reachable only through the socket (mode 0700).
# Without --durable fsync is off: a test server loses nothing it needs on a crash.
set -euo pipefail

action=${1:-}
dir=${2:-}
[ -n "$action" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR [--durable]" >&2; exit 2; }

bin=${KVITAL_PG_BIN:-}
if [ -z "$bin" ]; then
    for b in /usr/lib/postgresql/*/bin; do [ -x "$b/initdb" ] && bin=$b; done
fi
[ -x "$bin/initdb" ] || { echo "PostgreSQL (initdb) не найден: установите пакет postgresql" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

stop() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

case "$action" in
start)
    stop
    mkdir -p "$dir"
    chmod 0700 "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
    sync=off
    [ "${3:-}" = "--durable" ] && sync=on
    as_owner "$bin/initdb" -D "$dir/data" -U kvital --auth=trust -E UTF8 --locale=C.UTF-8 \
        --no-instructions >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; stop; exit 1; }
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0700
max_connections = 400
shared_buffers = 128MB
fsync = $sync
synchronous_commit = $sync
full_page_writes = $sync
CONF
    if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
        cat "$dir/server.log" >&2 || true
        stop
        exit 1
    fi
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop DIR [--durable]" >&2
    exit 2
    ;;
esac
