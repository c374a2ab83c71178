#!/usr/bin/env bash
# The main window over cadhost holding a generated drawing of COUNT telecom
# blocks (default 100000): start-up until the window is painted, the read
# until the grid is painted, the longest pause between paints during the
# read, peak memory; medians of RUNS (default 5) single-run processes, the
# worst pause of all. Beside it `vantora-cli import --cad` of the same drawing.
#   bench/bench_main_window.sh [BUILD_DIR] [RUNS]
# PLATFORM=offscreen runs the window without a display; the default is a
# private Xvfb screen.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
count=${COUNT:-100000}
"$root/scripts/install-packages.sh" hyperfine time xvfb xauth
bench=$build/bin/bench_main_window
cli=$build/bin/vantora-cli
host=$build/bin/cadhost
gen=$build/bin/bench_dxf
for tool in "$bench" "$cli" "$host" "$gen"; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done

. "$root/bench/sandbox.sh"
bench_sandbox "$cli" "$host"

dxf=$work/telecom_$count.dxf
"$gen" generate "$count" "$dxf" --catalogue >/dev/null
"$host" --headless "$dxf" >"$work/host.log" 2>&1 &
hostpid=$!
for _ in $(seq 600); do grep -q '^ready ' "$work/host.log" && break; sleep 0.1; done

window() {
  if [ "${PLATFORM:-xvfb}" = offscreen ]; then
    QT_QPA_PLATFORM=offscreen "$bench" CADID=10025
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" CADID=10025
  fi
}
window >/dev/null  # warm-up: page cache, fonts
for _ in $(seq "$runs"); do window; done >"$work/runs.txt"
cat "$work/runs.txt"

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$work/runs.txt"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "blocks=$count runs=$runs platform=${PLATFORM:-xvfb}"
echo "start-up to the window painted (s):         $(field startup_s | median)"
echo "read to the grid painted (s):               $(field read_to_grid_s | median)"
echo "longest pause between paints, worst (ms):   $(field longest_pause_ms | sort -n | tail -1)"
echo "peak memory (MiB):                          $(field peak_MiB | median)"

hyperfine -N -w 1 -r "$runs" --export-json "$work/cli.json" "$cli import --cad --cadid 10025" >/dev/null
cli_s=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/cli.json")
cli_peak=$(/usr/bin/time -f %M "$cli" import --cad --cadid 10025 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1/1024}')
echo "vantora-cli import --cad, whole process (s): $cli_s, peak $cli_peak MiB"
