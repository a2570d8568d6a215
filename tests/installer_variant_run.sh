#!/bin/sh
# Runs a test program (and its arguments). With HYV_INSTALLER_UNDER_TEST set to the lib
# directory of an installer built from source, the program runs against that installer:
# its directory goes first on LD_LIBRARY_PATH and HYV_EXPECT_ODBCINST names the library,
# which the test binaries check before their first test. When that installer was not
# built (the test unixodbc-2.3.14.build was skipped and says why) the run is reported as
# skipped.
dir=${HYV_INSTALLER_UNDER_TEST:-}
if [ -n "$dir" ]; then
  if [ ! -e "$dir/libodbcinst.so.2" ]; then
    echo "[  SKIPPED ] the installer under test is not built: $dir/libodbcinst.so.2 is missing" \
      "(the test unixodbc-2.3.14.build says why it was not built)"
    exit 0
  fi
  LD_LIBRARY_PATH="$dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  HYV_EXPECT_ODBCINST="$dir/libodbcinst.so.2"
  export LD_LIBRARY_PATH HYV_EXPECT_ODBCINST
fi
exec "$@"
