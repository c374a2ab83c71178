#!/usr/bin/env bash
# Times `vantora-cli import` on generated drawings of 10,000 and 100,000
# telecom blocks of the delivered catalogue: through a running cadhost and
# with the drawing opened in the process, whole process and the import alone,
# with peak memory, beside GDAL's ogr2ogr, ezdxf and cat on the same files.
#   bench/bench_import.sh [BUILD_DIR] [RUNS]
# COUNTS="100000 200000" chooses the sizes; ONLY_LOCAL=1 leaves out cadhost
# and ezdxf (the slow reader).
# BUILD_DIR holds bin/vantora-cli, bin/cadhost and bin/bench_dxf (default:
# build). Wall times are medians of RUNS (default 3) after a warm-up (no
# warm-up for the slow readers); the drawings come from the page cache.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
"$root/scripts/install-packages.sh" hyperfine gdal-bin python3-ezdxf time
cli=$build/bin/vantora-cli
host=$build/bin/cadhost
gen=$build/bin/bench_dxf
tools=(hyperfine ogr2ogr /usr/bin/time "$cli" "$gen")
[ -n "${ONLY_LOCAL:-}" ] || tools+=("$host")
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

# A deployment of its own: settings, keys, the delivered database, cadhost registered.
. "$root/bench/sandbox.sh"
if [ -n "${ONLY_LOCAL:-}" ]; then bench_sandbox "$cli"; else bench_sandbox "$cli" "$host"; fi

median() {  # median wall seconds from a hyperfine JSON export
  /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"
}
alone() {  # median "import: N ms" of RUNS timed runs, in seconds
  for _ in $(seq "$runs"); do "$@" --timing 2>&1 >/dev/null | sed -n 's/^import: \([0-9]*\) ms.*/\1/p'; done |
    sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]/1000}'
}
peak() {  # peak resident MiB of one run
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1/1024}'
}

printf '%-8s %-28s %10s %10s %10s\n' blocks reader whole_s import_s peak_MiB
for count in ${COUNTS:-10000 100000}; do
  dxf=$work/telecom_$count.dxf
  "$gen" generate "$count" "$dxf" --catalogue

  hyperfine -N -w 1 -r "$runs" --export-json "$work/local.json" "$cli import --drawing $dxf" >/dev/null
  printf '%-8s %-28s %10.3f %10s %10s\n' "$count" "vantora-cli --drawing" "$(median "$work/local.json")" \
    "$(alone "$cli" import --drawing "$dxf")" "$(peak "$cli" import --drawing "$dxf")"

  hyperfine -N -w 1 -r "$runs" --export-json "$work/cat.json" "cat $dxf" >/dev/null
  printf '%-8s %-28s %10.3f %10s %10s\n' "$count" "cat" "$(median "$work/cat.json")" - "$(peak cat "$dxf")"

  hyperfine -N -w 0 -r "$runs" --export-json "$work/gdal.json" --prepare "rm -f $work/out.csv" \
    "ogr2ogr -f CSV $work/out.csv $dxf entities --config DXF_INLINE_BLOCKS FALSE" >/dev/null
  printf '%-8s %-28s %10.3f %10s %10s\n' "$count" "GDAL ogr2ogr" "$(median "$work/gdal.json")" - \
    "$(peak ogr2ogr -f CSV "$work/out2.csv" "$dxf" entities --config DXF_INLINE_BLOCKS FALSE)"
  if [ -n "${ONLY_LOCAL:-}" ]; then rm -f "$dxf" "$work/out.csv" "$work/out2.csv"; continue; fi

  "$host" --headless "$dxf" >"$work/host.log" 2>&1 &
  hostpid=$!
  for _ in $(seq 600); do grep -q '^ready ' "$work/host.log" && break; sleep 0.1; done
  hyperfine -N -w 1 -r "$runs" --export-json "$work/cad.json" "$cli import --cad --cadid 10025" >/dev/null
  printf '%-8s %-28s %10.3f %10s %10s\n' "$count" "vantora-cli --cad (cadhost)" "$(median "$work/cad.json")" \
    "$(alone "$cli" import --cad --cadid 10025)" "$(peak "$cli" import --cad --cadid 10025)"
  kill "$hostpid"; wait "$hostpid" 2>/dev/null || true; hostpid=

  hyperfine -N -w 0 -r "$runs" --export-json "$work/ezdxf.json" \
    "/usr/bin/python3 $root/bench/ezdxf_import.py $dxf" >/dev/null
  printf '%-8s %-28s %10.3f %10s %10s\n' "$count" "ezdxf" "$(median "$work/ezdxf.json")" - \
    "$(peak /usr/bin/python3 "$root/bench/ezdxf_import.py" "$dxf")"
  rm -f "$dxf" "$work/out.csv" "$work/out2.csv"
done
