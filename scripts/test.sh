#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (its tests
# make the Debian package from it and check it without installing it), the same
# suite under AddressSanitizer + UndefinedBehaviorSanitizer, and each fuzz target for
# a bounded time. Each build's tests include the runs against unixODBC 2.3.14 (CTest
# label unixodbc-2.3.14; the build builds it once from ../shared/third_party and keeps
# it, and the tests skip themselves when that tarball is absent).
#   scripts/test.sh            everything
#   scripts/test.sh --quick    the normal build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && quick=1

scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"

echo "== build and test (RelWithDebInfo)"
scripts/build.sh default
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "$quick" = 1 ]; then exit 0; fi

echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzz targets (bounded)"
scripts/build.sh fuzz
fuzz_seconds="${HYV_FUZZ_SECONDS:-20}"
for fuzzer in build-fuzz/bin/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name="$(basename "$fuzzer")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/seeds/$name" ]; then cp -n tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true; fi
  echo "-- $name for ${fuzz_seconds}s"
  "$fuzzer" -max_total_time="$fuzz_seconds" -max_len=8192 "$corpus" > "build-fuzz/$name.log" 2>&1 || {
    tail -n 60 "build-fuzz/$name.log"; echo "fuzz target $name failed"; exit 1; }
done
echo "== all tests passed"
