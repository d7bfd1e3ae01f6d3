#!/usr/bin/env bash
# Whether solvane-server stays fair to a legitimate client while one
# signed-in user loads it: a fresh server on loopback, a "victim" and a
# "load" user, then bench_server_fairness prints the markdown table.
#   bench/server_fairness.sh [--build DIR] [--data DIR] [--no-build]
#                            [--results FILE] [bench_server_fairness options]
# e.g. bench/server_fairness.sh --seconds 10 --connections 4,16
# --results defaults to server-fairness.md in the server's parent folder
# (a fresh folder under $TMPDIR unless --data names one).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/lib-server.sh"
build=$here/build-bench
dataParent=""
results=""
doBuild=1
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --data) dataParent=$2; shift 2 ;;
    --results) results=$2; shift 2 ;;
    --no-build) doBuild=0; shift ;;
    *) args+=("$1"); shift ;;
  esac
done

[ "$doBuild" = 1 ] && BuildBench "$here" "$build" Release solvane-server bench_server_fairness

server="$build/server/solvane-server"
work=$(FreshFolder "$dataParent" solvane-fairness)
data=$work/data
results=${results:-$work/../server-fairness.md}
cleanup() {
  StopStarted
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$data"
AddBenchUser "$server" "$data" victim >/dev/null 2>&1
AddBenchUser "$server" "$data" load >/dev/null 2>&1
StartServer "$server" "$data" "$work/server.log"

"$build/bench/bench_server_fairness" --port "$serverPort" --password "$benchPassword" \
  --server-pid "$serverPid" --victim-user victim --load-user load --results "$results" \
  "${args[@]}"
echo "table written to $results" >&2
