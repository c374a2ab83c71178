#!/usr/bin/env bash
# Builds the automation wire format's libFuzzer target with clang (address
# and undefined behaviour sanitizers) and runs it for a given time.
#   tests/fuzz/run-wire-fuzz.sh [SECONDS] [extra libFuzzer options...]
# Needs clang and libclang-rt-14-dev. Crashes land in build-fuzz/wire-fuzz-out/.
set -euo pipefail
seconds=${1:-60}
shift || true
. "$(dirname "$0")/fuzz-build.sh" fuzz_wire

corpus=$build/wire-fuzz-corpus
out=$build/wire-fuzz-out
mkdir -p "$corpus" "$out"
# Seeds: a request, a reply with a new shape, an error reply, the text that
# is not UTF-8, a chunk of blocks (two entries, one with two attributes, a
# handle as a number and one as text), and the same framed (first byte: the
# size of the pieces).
seed() { printf "$2" >"$corpus/$1"; }
seed get '\xa3\x62op\x63get\x62id\x00\x64name\x64Name'
seed call '\xa4\x62op\x64call\x62id\x01\x64name\x64Item\x64args\x81\x00'
seed reply '\x82\x61r\xd9\xee\x4b\x85\x01\x00\x6cAcadDocument\x81\x64name\x68plan.dxf'
seed error '\x82\x61e\x61x'
seed not-utf8 '\xa1\x62op\x61\x8e'
seed chunk '\x82\x61c\x92\x00\x04\xf4\x81\x65UTT-A\x81\x61B\x82\x62NR\x63TYP\x02\x42\x01\x01\x42\x00\x00\x42\x01\x00\x42\x10\x00\x43\xc0\x0a\x01\x81\x620x\x82\x61d\x60\x42\x02\x00\x42\x00\x01\x42\x02\x01\x43K1A'
seed framed '\x03\x00\x00\x00\x16\xa3\x62op\x63get\x62id\x00\x64name\x64Name\x00\x00\x00\x06\xa1\x62op\x61\x8e'

cd "$out"
exec "$build/bin/fuzz_wire" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -dict=<(printf '"op"\n"get"\n"put"\n"call"\n"id"\n"name"\n"args"\n"free"\n"value"\n"\\xd9\\xee\\x49"\n"\\xd9\\xee\\x4a"\n"\\xd9\\xee\\x4b"\n"c"\n"ReadBlocks"\n"stop"\n"\\xfb"\n"\\x9f"\n"\\xff"\n') \
  "$@" "$corpus"
