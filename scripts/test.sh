#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (its tests
# make the Debian package from it and check it without installing it), the same
# suite under AddressSanitizer + UndefinedBehaviorSanitizer, and each fuzz target for
# a bounded time. Each build's tests include the runs against unixODBC 2.3.14 (CTest
# label unixodbc-2.3.14), which the test run builds once from the tarball in
# third_party/ (the test unixodbc-2.3.14.build) and keeps.
#   scripts/test.sh            everything
#   scripts/test.sh --quick    the normal build's tests only
# HYV_JOBS sets the parallel jobs of the builds and of ctest (default: one per processor).
# It ends with the passed, failed and skipped tests of each build and a last line
# "N passed, N failed, N skipped"; it fails when a test failed or a test was skipped
# without saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && quick=1

scripts/install-deps.sh
jobs="${HYV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
results=()
ctest_status=0

# ctest_build NAME DIR: runs a build tree's tests, keeping going after a failure so the
# summary counts every build.
ctest_build() {
  local name="$1" dir="$2"
  rm -f "$dir/test-results.xml"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$PWD/$dir/test-results.xml" ||
    ctest_status=1
  results+=("$name=$dir/test-results.xml")
}

echo "== build and test (RelWithDebInfo)"
scripts/build.sh default
ctest_build "normal build" build

if [ "$quick" = 0 ]; then
  echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
  scripts/build.sh asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest_build "sanitizer build" build-asan

  echo "== fuzz targets (bounded)"
  scripts/build.sh fuzz
  fuzz_seconds="${HYV_FUZZ_SECONDS:-20}"
  fuzz_passed=0
  fuzz_failed=0
  for fuzzer in build-fuzz/bin/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    name="$(basename "$fuzzer")"
    corpus="build-fuzz/corpus/$name"
    artifacts="build-fuzz/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    if [ -d "tests/fuzz/seeds/$name" ]; then cp -n tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true; fi
    echo "-- $name for ${fuzz_seconds}s"
    # A finding is written into the build tree, never into the source tree.
    if "$fuzzer" -max_total_time="$fuzz_seconds" -max_len=8192 -artifact_prefix="$artifacts/" \
        "$corpus" > "build-fuzz/$name.log" 2>&1; then
      fuzz_passed=$((fuzz_passed + 1))
    else
      tail -n 60 "build-fuzz/$name.log"
      echo "fuzz target $name failed (its input is in $artifacts/)"
      fuzz_failed=$((fuzz_failed + 1))
    fi
  done
  results+=(--counts "fuzz targets" "$fuzz_passed" "$fuzz_failed")
fi

summary_status=0
python3 scripts/test-summary.py "${results[@]}" || summary_status=1
[ "$ctest_status" = 0 ] && [ "$summary_status" = 0 ]
