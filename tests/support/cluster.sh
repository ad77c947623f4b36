#!/bin/bash
# The three-node cluster of a test run, on ports no other run on this machine uses.
#
#   cluster.sh start FOLDER      pick a free port range, start the cluster under FOLDER/nodes
#   cluster.sh stop FOLDER       stop it (only the nodes started under FOLDER)
#   cluster.sh ports FOLDER      the client ports, one line per node
#   cluster.sh start-node FOLDER N / stop-node FOLDER N [KILL]
#
# The chosen port base is kept in FOLDER/port-base; every later call reads it from there. Two
# runs starting at once (two build folders, two worktrees) take turns at choosing, so they
# never pick the same range.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { sed -n '2,11p' "$0" >&2; exit 2; }
shift 2
here=$(cd "$(dirname "$0")" && pwd)
cluster=$here/../../scripts/galera-cluster.sh

in_use() {   # in_use PORT: something on this machine answers there
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

range_free() {   # the client, group, IST and SST ports of nodes 1..3 for base $1
  local base=$1 n offset
  for n in 1 2 3; do
    for offset in 0 10 20 30; do
      in_use $((base + offset + n)) && return 1
    done
  done
  return 0
}

case "$cmd" in
start)
  mkdir -p "$dir"
  exec 9>"${TMPDIR:-/tmp}/velmor-cluster-ports.lock"
  flock 9
  # Start from a place that depends on the folder, so runs rarely even meet. The ranges lie
  # below the kernel's ephemeral ports: an outgoing connection of another test (or of a node
  # joining) may hold any port in that range, and a node could not bind it.
  seed=$(printf %s "$(cd "$dir" && pwd)" | cksum | cut -d' ' -f1)
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  slots=$(((low - 20000) / 100))
  [ "$slots" -gt 0 ] || slots=1
  base=
  for i in $(seq 0 199); do
    candidate=$((20000 + ((seed + i * 37) % slots) * 100))
    if range_free "$candidate"; then base=$candidate; break; fi
  done
  [ -n "$base" ] || { echo "no free port range for the cluster" >&2; exit 1; }
  echo "$base" >"$dir/port-base"
  # The lock is held until the nodes listen, so a second run sees these ports taken.
  VELMOR_CLUSTER_PORT=$base "$cluster" start "$dir/nodes"
  ;;
*)
  [ -f "$dir/port-base" ] || { [ "$cmd" = stop ] && exit 0; echo "no cluster under $dir" >&2; exit 1; }
  VELMOR_CLUSTER_PORT=$(cat "$dir/port-base") exec "$cluster" "$cmd" "$dir/nodes" "$@"
  ;;
esac
