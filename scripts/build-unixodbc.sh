#!/usr/bin/env bash
# Builds a unixODBC source tarball once into a directory of the build tree, for the tests
# that run the suite against that installer and driver manager (it is a test dependency,
# never part of the product; the test run calls it as the CTest test
# unixodbc-2.3.14.build):
#   scripts/build-unixodbc.sh TARBALL DIR
# installs into DIR/prefix (libodbcinst.so.2 and libodbc.so.2 in DIR/prefix/lib). A build
# that finished for the same tarball (DIR/stamp holds its checksum) is kept, so a second
# run costs one checksum. A missing tarball or build tool is not a failure: the script
# says which and exits with 77 (CTest's skip), and the tests that need the build skip
# themselves.
set -euo pipefail
tarball="$1"
dir="$2"
if [ ! -f "$tarball" ]; then
  echo "build-unixodbc: $tarball not found; the tests against it are skipped"
  exit 77
fi
sum="$(sha256sum "$tarball" | cut -d' ' -f1)"
# Build trees share the build: one builder at a time, the others wait and reuse it.
mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
if [ -f "$dir/stamp" ] && [ "$(cat "$dir/stamp")" = "$sum" ] && [ -e "$dir/prefix/lib/libodbcinst.so.2" ]; then
  exit 0
fi
for tool in autoreconf automake libtoolize flex bison make; do
  command -v "$tool" >/dev/null || {
    echo "build-unixodbc: $tool is missing, so unixODBC is not built and the tests against it are skipped" \
      "(scripts/install-deps.sh installs it)"
    exit 77
  }
done

rm -rf "$dir"
mkdir -p "$dir/src"
tar -xzf "$tarball" -C "$dir/src" --strip-components=1
log="$dir/build.log"
echo "build-unixodbc: building $(basename "$tarball") into $dir/prefix (log: $log)"
# (set -e does not hold inside a list that ends in ||, hence the && chain.)
(
  cd "$dir/src" &&
    autoreconf -fi &&
    ./configure --prefix="$dir/prefix" --disable-static --disable-readline --disable-editline \
      --enable-drivers=no --enable-driver-config=no &&
    make -j "${HYV_BUILD_JOBS:-6}" &&
    make install
) >"$log" 2>&1 || { tail -n 40 "$log"; echo "build-unixodbc: build failed"; exit 1; }
rm -rf "$dir/src"
echo "$sum" >"$dir/stamp"
