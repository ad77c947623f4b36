#!/bin/bash
# A three-node MariaDB Galera cluster on loopback, for the fault tests and the benchmark.
#
#   galera-cluster.sh start FOLDER     start nodes 1..3 under FOLDER, wait until all three are synced
#   galera-cluster.sh stop FOLDER      stop the nodes this script started under FOLDER (and only those)
#   galera-cluster.sh ports FOLDER     print the client ports, one line per node
#   galera-cluster.sh start-node FOLDER N / stop-node FOLDER N [KILL]
#                                      one node (re)joins / leaves; KILL sends SIGKILL
#
# VELMOR_CLUSTER_PORT (default 33060) moves every port: node N listens for clients on PORT+N,
# for the group on PORT+10+N, for incremental state transfer on PORT+20+N and for full
# state transfer on PORT+30+N, so one cluster takes 34 ports in a row. Everything binds
# 127.0.0.1. Full state transfer uses mariadb-backup: the rsync method cannot write the
# joiner's folder when run as root.
# Clients may connect over TLS: FOLDER/tls/ca.pem is the authority of the nodes' certificate
# (made at start, for 127.0.0.1 and localhost).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { sed -n '2,12p' "$0" >&2; exit 2; }

base=${VELMOR_CLUSTER_PORT:-33060}
provider=/usr/lib/galera/libgalera_smm.so
user=()
[ "$(id -u)" = 0 ] && user=(--user=root)

client_port() { echo $((base + $1)); }
group_port() { echo $((base + 10 + $1)); }
ist_port() { echo $((base + 20 + $1)); }
sst_port() { echo $((base + 30 + $1)); }
node_dir() { echo "$dir/node$1"; }
sock() { echo "$(node_dir "$1")/mysqld.sock"; }

make_certificates() {   # a test authority and the nodes' certificate, in FOLDER/tls
  local t=$dir/tls
  mkdir -p "$t"
  (
    cd "$t"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
      -subj "/CN=Velmor test cluster CA" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout node.key -out node.csr -subj "/CN=127.0.0.1" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >node.ext
    openssl x509 -req -in node.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out node.pem -days 30 \
      -extfile node.ext 2>/dev/null
  )
}

sql() {   # sql N STATEMENT: one value, no headings
  mariadb --no-defaults --socket="$(sock "$1")" -uroot -N -B -e "$2" 2>/dev/null
}

status_value() { sql "$1" "SHOW STATUS LIKE '$2'" | cut -f2; }

write_options() {
  local n=$1 d
  d=$(node_dir "$n")
  local members="gcomm://127.0.0.1:$(group_port 1),127.0.0.1:$(group_port 2),127.0.0.1:$(group_port 3)"
  cat >"$d/my.cnf" <<EOF
[mariadbd]
datadir=$d/data
tmpdir=$d/tmp
socket=$d/mysqld.sock
pid-file=$d/mysqld.pid
log-error=$d/err.log
port=$(client_port "$n")
bind-address=127.0.0.1
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
innodb-buffer-pool-size=64M
innodb-flush-log-at-trx-commit=0
max-connections=300
binlog_format=ROW
default_storage_engine=InnoDB
innodb_autoinc_lock_mode=2
wsrep_on=ON
wsrep_provider=$provider
wsrep_cluster_name=velmor_test
wsrep_cluster_address=$members
wsrep_node_address=127.0.0.1
wsrep_node_name=node$n
wsrep_provider_options="gmcast.listen_addr=tcp://127.0.0.1:$(group_port "$n");ist.recv_addr=127.0.0.1:$(ist_port "$n");gcache.size=32M"
wsrep_sst_method=mariabackup
wsrep_sst_auth=root:
wsrep_sst_receive_address=127.0.0.1:$(sst_port "$n")
ssl-ca=$dir/tls/ca.pem
ssl-cert=$dir/tls/node.pem
ssl-key=$dir/tls/node.key
EOF
}

wait_synced() {   # wait_synced N SECONDS
  local n=$1 limit=$2 i
  for ((i = 0; i < limit * 10; i++)); do
    if [ "$(status_value "$n" wsrep_ready)" = ON ] &&
       [ "$(status_value "$n" wsrep_local_state_comment)" = Synced ]; then
      return 0
    fi
    if ! kill -0 "$(cat "$(node_dir "$n")/started.pid")" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "node $n did not become ready:" >&2
  tail -25 "$(node_dir "$n")/err.log" >&2 || true
  return 1
}

start_node() {   # start_node N [--wsrep-new-cluster]
  local n=$1 d
  shift
  d=$(node_dir "$n")
  mkdir -p "$d/tmp"   # a node's own: a starting server deletes the "#sql" files in its tmpdir
  if [ ! -d "$d/data/mysql" ]; then
    write_options "$n"
    # Only the first node needs system tables of its own; the others receive a full copy.
    if [ "$n" = 1 ]; then
      mariadb-install-db --defaults-file="$d/my.cnf" "${user[@]}" \
        --auth-root-authentication-method=normal --skip-test-db >"$d/install.log" 2>&1
    else
      mkdir -p "$d/data"
    fi
  fi
  setsid mariadbd --defaults-file="$d/my.cnf" "${user[@]}" "$@" </dev/null >/dev/null 2>&1 &
  echo $! >"$d/started.pid"
  wait_synced "$n" 120
}

stop_node() {   # stop_node N [KILL]
  local n=$1 how=${2:-TERM} d pid
  d=$(node_dir "$n")
  [ -f "$d/started.pid" ] || return 0
  pid=$(cat "$d/started.pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill "-$how" "$pid" 2>/dev/null || true
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    # A node that is still joining may not answer TERM; it is ours, so it ends anyway.
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
  # The node was started in a session of its own, so its process group holds what it spawned
  # (a state transfer's mariadb-backup and socat); whatever of it outlived the node ends too.
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$d/started.pid"
}

case "$cmd" in
start)
  stop_node 3; stop_node 2; stop_node 1
  rm -rf "$dir"
  mkdir -p "$dir"
  make_certificates
  start_node 1 --wsrep-new-cluster
  start_node 2
  start_node 3
  for n in 1 2 3; do
    size=$(status_value "$n" wsrep_cluster_size)
    [ "$size" = 3 ] || { echo "node $n sees a cluster of $size" >&2; exit 1; }
  done
  ;;
stop)
  # Node 1 last, so the others leave a cluster that still has a member to say goodbye to.
  stop_node 3; stop_node 2; stop_node 1
  ;;
ports)
  for n in 1 2 3; do client_port "$n"; done
  ;;
start-node)
  start_node "$3"
  ;;
stop-node)
  stop_node "$3" "${4:-TERM}"
  ;;
*)
  sed -n '2,12p' "$0" >&2
  exit 2
  ;;
esac
