#!/bin/sh
# Builds the table-file fuzzer with clang (libFuzzer + AddressSanitizer + UBSan).
#   sh tests/xbase/fuzz/build.sh            -> build-fuzz/dbf_fuzz
#   build-fuzz/dbf_fuzz -max_len=8192 -max_total_time=300 tests/xbase/fuzz/seeds
# Copy a crashing input into tests/xbase/corpus/ split into NAME.dbf and NAME.fpt
# (tests/xbase/fuzz/split.py does that) so the normal tests keep reading it.
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${OUT:-$root/build-fuzz}  # e.g. OUT=build-NAME/fuzz
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$root"/xbase/Codepage.cpp "$root"/xbase/Field.cpp "$root"/xbase/Value.cpp \
  "$root"/xbase/DbfFormat.cpp "$root"/xbase/Memo.cpp "$root"/xbase/Lock.cpp \
  "$root"/xbase/FieldList.cpp "$root"/xbase/Table.cpp \
  "$root"/tests/xbase/fuzz/DbfFuzz.cpp -o "$out/dbf_fuzz"
echo "$out/dbf_fuzz"
