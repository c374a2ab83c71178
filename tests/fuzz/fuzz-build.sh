# Sourced by the run-*-fuzz.sh scripts: installs clang and its sanitizer
# runtime, then builds the libFuzzer target named in $1 with the address and
# undefined behaviour sanitizers. Sets root and build for the caller.
"$(dirname "${BASH_SOURCE[0]}")/../../scripts/install-packages.sh" clang libclang-rt-14-dev

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VANTORA_FUZZ_BUILD_DIR:-$root/build-fuzz}
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DVANTORA_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" -j"${JOBS:-2}" "$1"
