#!/usr/bin/env bash
# Installs the Debian packages that the build, the sandbox and the tests use, and
# those named as arguments (scripts/check-iodbcadm.sh adds its X tools that way).
# Only missing packages are installed; on a machine that has them all this is quick
# and needs no network.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  unixodbc unixodbc-dev odbcinst libsqliteodbc sqlite3
  libncurses-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux clang libclang-rt-14-dev hyperfine time
  python3  # bench/compare_processes.py
  groff-base nlohmann-json3-dev
  dpkg-dev lintian
  # unixODBC 2.3.14 built from source for the installer-variant tests
  autoconf automake libtool libltdl-dev flex bison
  # iODBC beside unixODBC (never libiodbc2-dev: it removes unixodbc-dev)
  libiodbc2 iodbc
  # setfacl for the permission tests of the profile store
  acl
  # the desktop display (GTK 3) and its tests on a virtual X server: xdotool for the
  # keys, xprop for the window's owner, AT-SPI on a private D-Bus session, ImageMagick
  # for the README's screenshots
  libgtk-3-dev libxtst-dev xvfb xauth xdotool x11-utils imagemagick
  python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus dbus-x11 fonts-dejavu-core
  # a driver that connects over TCP, for the connection test's login timeout
  odbc-postgresql
  # the Ansible collection: its playbook tests and ansible-test sanity (offline)
  ansible-core python3-voluptuous yamllint pylint python3-pycodestyle
  # the desired-state JSON Schema is checked against what export prints
  python3-jsonschema
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
