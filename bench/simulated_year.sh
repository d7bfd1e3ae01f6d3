#!/usr/bin/env bash
# A year of daily backups under retention, in minutes: a set of FILES small
# files (1-32 KiB) is backed up by solvane-cli --fast once per simulated
# day, with CHANGE % of the files rewritten each day, and pruned after each
# backup with keep-daily 7 / weekly 4 / monthly 12 / yearly 3.
#
# The days are simulated on the version dates: after each backup the
# versions it stored are dated to that day (stored_at, through sqlite3 on
# the server's database; the files' own dates are set to the day too), and
# the prune, which counts calendar periods from those dates, runs at once
# with --grace 0 (in a real year the grace period of an hour has long
# passed by the next day's prune).
#
# Every SAMPLE days a backup is timed alone, beside one prune started with
# it, during back-to-back prunes (`admin prune` in a loop until the backup
# ends) and alone again, for the slowdown a prune causes.
#
# Writes per day: the bytes of the data directory (du: contents, database
# with its write-ahead log, folders), of the stored contents alone, of the
# contents the kept versions need and of all contents ever backed up (no
# retention), the versions, and the prune's and the backup's seconds to
# WORK/year.csv; prints a summary; draws the bytes over the year with
# gnuplot into PLOT.
#
#   simulated_year.sh --build DIR [--work DIR] [--days 365] [--files 2000]
#                     [--change 2] [--sample 15] [--plot docs/simulated-year.png]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib-server.sh"
trap StopStarted EXIT
build="" work=/tmp/solvane-year days=365 files=2000 change=2 sample=15
plot="$here/../docs/simulated-year.png"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --change) change=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --plot) plot=$2; shift 2 ;;
    *) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
server="$build/server/solvane-server" cli="$build/src/cli/solvane-cli"
{ [ -x "$server" ] && [ -x "$cli" ]; } || { echo "no solvane-server/solvane-cli in '$build'" >&2; exit 1; }
for tool in sqlite3 gnuplot bc; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh)" >&2; exit 1; }
done

rm -rf "$work" && mkdir -p "$work/set"
data="$work/server" db="$work/server/solvane.db" csv="$work/year.csv"
changed=$((files * change / 100))
RANDOM=20261213

Now() { date +%s.%N; }
Since() { echo "$(Now) - $1" | bc; }
Sql() { sqlite3 -cmd ".timeout 10000" "$db" "$1"; }
FilePath() { printf '%s/set/d%02d/f%04d' "$work" $(($1 / 100)) "$1"; }
FileSize() { echo $((1024 + ($1 * 7919 % 32) * 1024)); }

# Rewrites file $1 with new bytes dated to simulated day $2.
Rewrite() {
  local path size
  path=$(FilePath "$1") size=$(FileSize "$1")
  head -c "$size" /dev/urandom >"$path"
  touch -d "@$((dayZero + $2 * 86400 + RANDOM % 3600))" "$path"
  newBytes=$((newBytes + size))
}

# Rewrites `changed` files chosen at random.
ChangeSome() {
  local i
  for i in $(seq "$changed"); do Rewrite $((RANDOM % files)) "$1"; done
}

Backup() {
  env XDG_CONFIG_HOME="$work/config" SOLVANE_PASSWORD="$benchPassword" \
    "$cli" --server "$serverAddr" --user bench --fast backup "$work/set" >>"$work/cli.log" 2>&1 ||
    { echo "backup failed: $work/cli.log" >&2; exit 1; }
}

# Backs up and dates what it stored to simulated day $1; seconds on stdout.
DatedBackup() {
  local last start seconds
  last=$(Sql "SELECT COALESCE(MAX(id), 0) FROM versions")
  start=$(Now)
  Backup
  seconds=$(Since "$start")
  Sql "UPDATE versions SET stored_at = '$(date -d "@$((dayZero + $1 * 86400))" '+%F') 02:00:00'
       WHERE id > $last"
  echo "$seconds"
}

Prune() { "$server" admin --data "$data" prune --grace 0 >>"$work/prune.log" 2>&1; }

# A backup (of files changed before) while prunes run: one started with it
# ($2 = one), or one after another until it ends ($2 = loop).
BackupDuringPrunes() {
  local stop="$work/stop-pruning" seconds
  rm -f "$stop"
  if [ "$2" = one ]; then
    Prune &
  else
    (while [ ! -e "$stop" ]; do Prune; done) &
  fi
  local pruner=$!
  seconds=$(DatedBackup "$1")
  touch "$stop"
  wait "$pruner"
  echo "$seconds"
}

mkdir -p "$data"
AddBenchUser "$server" "$data" bench >"$work/admin.log" 2>&1
"$server" admin --data "$data" retention set --keep-daily 7 --keep-weekly 4 \
  --keep-monthly 12 --keep-yearly 3 >>"$work/admin.log"
StartServer "$server" "$data" "$work/server.log" --prune-every 0
dayZero=$(($(date -d "today 00:00" +%s) - days * 86400))
newBytes=0
for i in $(seq 0 $((files - 1))); do
  mkdir -p "$(dirname "$(FilePath "$i")")"
  Rewrite "$i" 0
done

echo "day data_dir_bytes content_bytes kept_bytes without_retention_bytes versions prune_s backup_s" >"$csv"
alone=0 duringOne=0 during=0 samples=0 worstPrune=0
for day in $(seq 1 "$days"); do
  [ "$day" -gt 1 ] && ChangeSome "$day"
  backup=$(DatedBackup "$day")
  start=$(Now)
  Prune
  prune=$(Since "$start")
  dir=$(du -sb "$data" | cut -f1)
  stored=$(find "$data" -type f ! -name 'solvane.db*' ! -path '*/tls/*' -printf '%s\n' |
    awk '{ s += $1 } END { print s + 0 }')
  kept=$(Sql "SELECT COALESCE(SUM(size), 0) FROM blobs WHERE sha256 IN (SELECT sha256 FROM versions)")
  versions=$(Sql "SELECT COUNT(*) FROM versions")
  echo "$day $dir $stored $kept $newBytes $versions $prune $backup" >>"$csv"
  [ "$(echo "$prune > $worstPrune" | bc)" = 1 ] && worstPrune=$prune
  if [ $((day % sample)) = 0 ]; then
    ChangeSome "$day"
    a1=$(DatedBackup "$day")
    ChangeSome "$day"
    one=$(BackupDuringPrunes "$day" one)
    ChangeSome "$day"
    loop=$(BackupDuringPrunes "$day" loop)
    ChangeSome "$day"
    a2=$(DatedBackup "$day")
    alone=$(echo "$alone + ($a1 + $a2) / 2" | bc -l)
    duringOne=$(echo "$duringOne + $one" | bc -l) during=$(echo "$during + $loop" | bc -l)
    samples=$((samples + 1))
  fi
  [ $((day % 30)) = 0 ] && echo "day $day: data directory $dir bytes, contents $stored, kept $kept, $versions versions"
done
Prune

read -r _ dir stored kept _ _ _ _ < <(tail -n 1 "$csv")
echo "after $days days: data directory $dir bytes, contents $stored bytes; retention keeps" \
  "$kept bytes; without retention $newBytes bytes"
for column in 2 3; do
  echo "largest $(head -n 1 "$csv" | cut -d' ' -f$column)/kept over the year: $(awk -v c=$column \
    'NR > 1 && $4 > 0 { r = $c / $4; if (r > m) m = r } END { printf "%.2f", m }' "$csv")x"
done
echo "daily prune: longest $worstPrune s, mean $(awk 'NR > 1 { s += $7; n++ } END { printf "%.3f", s / n }' "$csv") s"
if [ "$samples" -gt 0 ]; then
  echo "backup of $changed changed files among $files ($samples samples): alone" \
    "$(echo "scale=3; $alone / $samples" | bc) s; beside one prune" \
    "$(echo "scale=3; $duringOne / $samples" | bc) s ($(echo "scale=2; $duringOne / $alone" | bc)x);" \
    "during back-to-back prunes $(echo "scale=3; $during / $samples" | bc) s" \
    "($(echo "scale=2; $during / $alone" | bc)x)"
fi

gnuplot <<PLOT
set terminal pngcairo size 900,500 noenhanced
set output "$plot"
set title "Stored bytes over a simulated year\\n$files files, $change % changing daily; keep-daily 7, weekly 4, monthly 12, yearly 3"
set xlabel "day"
set ylabel "MiB"
set key top left
set grid
plot "$csv" using 1:(\$2/1048576) every ::1 with lines lw 2 title "data directory (du)", \
     "$csv" using 1:(\$3/1048576) every ::1 with lines lw 2 title "stored contents", \
     "$csv" using 1:(\$4/1048576) every ::1 with lines lw 2 title "contents the kept versions need", \
     "$csv" using 1:(\$5/1048576) every ::1 with lines dt 2 title "without retention"
PLOT
echo "plot: $plot"
