#!/usr/bin/env bash
# Builds the Debian package from the default build: installs what is missing, builds,
# and runs cpack. The package lands in build/package/ (install it with
# `apt-get install ./build/package/hyvsetup_<version>_<arch>.deb` as root, or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
cpack --config build/CPackConfig.cmake >/dev/null
ls build/package/*.deb
