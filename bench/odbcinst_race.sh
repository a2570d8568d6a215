#!/usr/bin/env bash
# Races unixODBC's `odbcinst -i -s` (which truncates and rewrites odbc.ini in place,
# without a lock) against configures of the profile store, on the system's unixODBC and
# on the 2.3.14 test build, and prints per installer: destroyed files, odbcinst's updates
# lost by a commit of ours, and our updates lost to a stale copy odbcinst wrote back.
# Usage: bench/odbcinst_race.sh [RACES] (default 1000; run from a built tree: build/).
set -euo pipefail
cd "$(dirname "$0")/.."
races="${1:-1000}"
test_binary=build/bin/integration_test
filter='ProfileSafety.AWriterThatDoesNotLockNeverLosesAFileOrAChangeToUs'
echo "system unixODBC ($(odbcinst --version 2>/dev/null || echo unknown)):"
HYV_ODBCINST_RACES="$races" "$test_binary" --gtest_filter="$filter" | grep 'odbcinst races:' || true
lib="$PWD/build/third_party/unixodbc-2.3.14/prefix/lib"
if [ -e "$lib/libodbcinst.so.2" ]; then
  echo "unixODBC 2.3.14:"
  HYV_INSTALLER_UNDER_TEST="$lib" HYV_ODBCINST_RACES="$races" \
    tests/installer_variant_run.sh "$test_binary" --gtest_filter="$filter" | grep 'odbcinst races:' || true
else
  echo "unixODBC 2.3.14: not built ($lib/libodbcinst.so.2 is missing)"
fi
