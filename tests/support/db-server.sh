#!/bin/bash
# Starts or stops the private MariaDB server of a test run: db-server.sh start|stop FOLDER
# MariaDB's own sequence tables (seq_0_to_N) are switched off, as MySQL has none: a statement
# that relies on them fails here.
set -eu
cmd=$1
dir=$2
sock=$dir/mysqld.sock
case "$cmd" in
start)
  if [ -S "$sock" ] && mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
    exit 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  user=()
  [ "$(id -u)" = 0 ] && user=(--user=root)
  # The servers' temporary files stay in the folder: a starting server deletes every "#sql" file
  # in its temporary folder, in a shared /tmp also those of another server creating its tables.
  mkdir -p "$dir/tmp"
  if ! mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" "${user[@]}" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1; then
    echo "creating the test database failed:" >&2
    sed '/Installation of system tables failed/,$d' "$dir/install.log" | tail -20 >&2 || true
    exit 1
  fi
  setsid mariadbd --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$sock" --pid-file="$dir/mysqld.pid" \
    --skip-networking "${user[@]}" --log-error="$dir/err.log" --innodb-buffer-pool-size=128M \
    --skip-log-bin --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --innodb-flush-log-at-trx-commit=0 --sync-binlog=0 --max-connections=500 --sequence=OFF \
    </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 600); do
    if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
      exit 0
    fi
    sleep 0.1
  done
  echo "the test database server did not start:" >&2
  tail -20 "$dir/err.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/mysqld.pid" ]; then
    pid=$(cat "$dir/mysqld.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  ;;
esac
