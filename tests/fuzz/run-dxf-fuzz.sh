#!/usr/bin/env bash
# Builds the DXF reader's libFuzzer target with clang (address and undefined
# behaviour sanitizers) and runs it for a given time.
#   tests/fuzz/run-dxf-fuzz.sh [SECONDS] [extra libFuzzer options...]
# Needs clang and libclang-rt-14-dev. Crashes land in build-fuzz/fuzz-out/.
set -euo pipefail
seconds=${1:-60}
shift || true
. "$(dirname "$0")/fuzz-build.sh" fuzz_dxf

corpus=$build/fuzz-corpus
out=$build/fuzz-out
mkdir -p "$corpus" "$out"
# Seeds: the test drawings (small ones; large files only slow each run).
find "$root/tests/data/dxf" -name '*.dxf' -size -64k -exec cp -n {} "$corpus/" \;

cd "$out"
exec "$build/bin/fuzz_dxf" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -dict=<(printf '"SECTION"\n"ENDSEC"\n"ENTITIES"\n"INSERT"\n"ATTRIB"\n"SEQEND"\n"BLOCK"\n"ENDBLK"\n"EOF"\n"1001"\n"AutoCAD Binary DXF\\x0d\\x0a\\x1a\\x00"\n') \
  "$@" "$corpus"
