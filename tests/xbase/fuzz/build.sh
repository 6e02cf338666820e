#!/bin/sh
# Builds the table-file and index-file fuzzers with clang (libFuzzer + AddressSanitizer + UBSan).
#   sh tests/xbase/fuzz/build.sh            -> build-fuzz/dbf_fuzz, build-fuzz/cdx_fuzz
#   build-fuzz/dbf_fuzz -max_len=8192 -max_total_time=300 tests/xbase/fuzz/seeds
#   mkdir -p /tmp/cdx-work && build-fuzz/cdx_fuzz -max_len=16384 -timeout=10 -max_total_time=300 \
#       /tmp/cdx-work tests/xbase/corpus     (the index seeds are tests/xbase/corpus/seed-*.cdx)
# Copy a crashing table input into tests/xbase/corpus/ split into NAME.dbf and NAME.fpt
# (tests/xbase/fuzz/split.py does that), a crashing or hanging index input as NAME.cdx,
# so the normal tests keep reading them.
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${OUT:-$root/build-fuzz}  # e.g. OUT=build-NAME/fuzz
mkdir -p "$out"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root"
engine=$(ls "$root"/xbase/*.cpp)
clang++ $flags $engine "$root"/tests/xbase/fuzz/DbfFuzz.cpp -o "$out/dbf_fuzz"
clang++ $flags $engine "$root"/tests/xbase/fuzz/CdxFuzz.cpp -o "$out/cdx_fuzz"
echo "$out/dbf_fuzz" "$out/cdx_fuzz"
