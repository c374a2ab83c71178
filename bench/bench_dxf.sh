#!/usr/bin/env bash
# Times the DXF engine against GDAL and a plain read on generated drawings of
# 10,000 and 100,000 telecom blocks, and prints MB/s side by side.
#   bench/bench_dxf.sh [BUILD_DIR] [RUNS]
# BUILD_DIR holds bin/bench_dxf (default: build-release); needs hyperfine and
# ogr2ogr (Debian packages hyperfine, gdal-bin). Whole-process wall times,
# median of RUNS (default 5) after a warm-up; the drawings are read from the
# page cache in every case.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
runs=${2:-5}
bench=$build/bin/bench_dxf
"$(dirname "$0")/../scripts/install-packages.sh" hyperfine gdal-bin
for tool in hyperfine ogr2ogr "$bench"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() {  # median wall seconds from a hyperfine JSON export
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"
}

printf '%-10s %9s  %12s %12s %12s  %8s\n' drawing MB engine gdal cat engine/gdal
for count in 10000 100000; do
  dxf=$work/telecom_$count.dxf
  "$bench" generate "$count" "$dxf"
  mb=$(python3 -c "import os,sys; print(os.path.getsize(sys.argv[1]) / 1e6)" "$dxf")
  "$bench" read "$dxf" >/dev/null  # fails when the engine cannot read it

  hyperfine -N -w 1 -r "$runs" --export-json "$work/engine.json" "$bench read $dxf" >/dev/null
  hyperfine -N -w 1 -r "$runs" --export-json "$work/gdal.json" --prepare "rm -f $work/out.csv" \
    "ogr2ogr -f CSV $work/out.csv $dxf entities --config DXF_INLINE_BLOCKS FALSE" >/dev/null
  hyperfine -w 1 -r "$runs" --export-json "$work/cat.json" "cat $dxf > /dev/null" >/dev/null

  e=$(median "$work/engine.json"); g=$(median "$work/gdal.json"); c=$(median "$work/cat.json")
  python3 - "$count" "$mb" "$e" "$g" "$c" <<'EOF'
import sys
count, mb, e, g, c = sys.argv[1], float(sys.argv[2]), *map(float, sys.argv[3:])
print(f"{count:>10} {mb:9.1f}  {mb/e:8.0f} MB/s {mb/g:7.0f} MB/s {mb/c:7.0f} MB/s  {g/e:7.1f}x")
EOF
done
