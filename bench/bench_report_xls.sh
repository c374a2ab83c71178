#!/usr/bin/env bash
# The grid's spreadsheet exports (bench_report_xls: ExportGridToXls and
# ExportGridToXlsx over ROWS rows, default 100000, of 15 mixed columns) beside
# LibreOffice converting the same rows, written as CSV, to .xls and to .pdf.
# Each LibreOffice conversion is a whole process (start-up included) with a
# profile of its own, run RUNS times (default 3); wall times and peak memory
# from /usr/bin/time.
#   bench/bench_report_xls.sh [BUILD_DIR] [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
rows=${ROWS:-100000}
"$root/scripts/install-packages.sh" time libreoffice-calc-nogui
bench=$build/bin/bench_report_xls
[ -x "$bench" ] || { echo "missing: $bench" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

QT_QPA_PLATFORM=offscreen "$bench" "$rows" --runs "$runs" --out "$work" --csv "$work/rows.csv"

profile="-env:UserInstallation=file://$work/profile"
# The first start only makes the profile; it is not counted.
soffice "$profile" --headless --terminate_after_init >/dev/null 2>&1 || true

# UTF-8, comma-separated, quoted texts, starting at line 1.
infilter="CSV:44,34,76,1"
for target in xls pdf; do
  for run in $(seq "$runs"); do
    rm -f "$work/out/rows.$target"
    /usr/bin/time -f "soffice --convert-to $target, run $run: %e s wall, %M KB peak" \
      soffice "$profile" --headless --infilter="$infilter" --convert-to "$target" --outdir "$work/out" \
      "$work/rows.csv" >/dev/null
  done
  echo "soffice --convert-to $target: $(stat -c %s "$work/out/rows.$target") bytes"
done
