#!/usr/bin/env bash
# Runs the package's maintainer scripts, as dpkg would call them, against a private ODBC
# configuration: the package is unpacked into a scratch root (DPKG_ROOT), ODBCSYSINI
# points into the scratch directory, and the real odbcinst does the registration. The
# package is never installed on the machine.
#   registration_test.sh PACKAGE.deb DRIVER_DESCRIPTION MODULE_DIR
set -euo pipefail
deb="$1" driver="$2" moduledir="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root" "$work/etc" "$work/bin"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
export DPKG_ROOT="$root" ODBCSYSINI="$work/etc" ODBCINI="$work/user-odbc.ini"
unset ODBCINSTINI ODBCSEARCH
ini="$ODBCSYSINI/odbcinst.ini"
template="$root/usr/share/hyvsetup/odbcinst.ini.template"
state="$root/var/lib/hyvsetup/registered"
log="$work/log"

failures=0
fail() { echo "FAIL ($step): $*" >&2; failures=$((failures + 1)); }

# dpkg's call of a maintainer script; its output goes to the log.
maintainer() {
  echo "+ $*" >>"$log"
  "$work/control/$1" "${@:2}" >>"$log" 2>&1 || fail "$* exited with $?"
}
# What the driver's own package does: it registers and unregisters the same entry.
other_package() {
  echo "+ other package: odbcinst $*" >>"$log"
  odbcinst "$@" >>"$log" 2>&1 || fail "odbcinst $* exited with $?"
}

# The value of a key of the driver's section ("" when there is none).
entry() {
  awk -v section="[$driver]" -v key="$1" '
    $0 == section { inside = 1; next }
    /^\[/ { inside = 0 }
    inside { split($0, kv, "="); k = kv[1]; gsub(/^[ \t]+|[ \t]+$/, "", k)
             if (tolower(k) == tolower(key)) { v = substr($0, index($0, "=") + 1)
               gsub(/^[ \t]+|[ \t]+$/, "", v); print v; exit } }' "$ini"
}
sections() { if [ -f "$ini" ]; then grep -c -F -x "[$driver]" "$ini" || true; else echo 0; fi; }

expect_registered() {
  local count="$1"
  [ "$(sections)" = 1 ] || fail "the entry appears $(sections) times"
  [ "$(entry UsageCount)" = "$count" ] || fail "UsageCount is '$(entry UsageCount)', expected $count"
}
expect_unregistered() {
  [ "$(sections)" = 0 ] || fail "the entry is still there (UsageCount '$(entry UsageCount)')"
}

# Another driver's entry and data sources of ours, which must come through untouched.
reset_configuration() {
  rm -rf "$work/etc"/* "$root/var/lib/hyvsetup"
  printf '[Other Driver]\nDriver=/usr/lib/other/libother.so\nUsageCount=1\n' >"$ini"
  printf '[Reports]\nDriver=%s\nSRVR=db1\n' "$driver" >"$ODBCSYSINI/odbc.ini"
  printf '[Mine]\nDriver=%s\nDESC=mine\n' "$driver" >"$ODBCINI"
  other_before="$(cat "$ODBCSYSINI/odbc.ini" "$ODBCINI")"
}
expect_others_untouched() {
  [ "$(cat "$ODBCSYSINI/odbc.ini" "$ODBCINI")" = "$other_before" ] || fail "data sources changed"
  grep -q -F -x '[Other Driver]' "$ini" || fail "the other driver's entry is gone"
}

# --- the package alone
reset_configuration
step="install"
maintainer postinst configure
expect_registered 1
[ -e "$state" ] || fail "no marker after registering"
[ "$(entry Setup)" = "$moduledir/libhyvsetup.so" ] || fail "Setup is '$(entry Setup)'"
[ "$(entry Setup64)" = "$moduledir/libhyvsetup.so" ] || fail "Setup64 is '$(entry Setup64)'"
[ "$(entry Driver)" = "$moduledir/libhyvodbc.so" ] || fail "Driver is '$(entry Driver)'"
[ -f "$root$(entry Setup)" ] || fail "the package has no $(entry Setup)"

step="second install"
maintainer postinst configure 0.1.0
expect_registered 1

step="upgrade keeps an edited entry"
sed -i "s|^Driver=$moduledir/libhyvodbc.so|Driver=/opt/hyv/libhyvodbc.so|" "$ini"
maintainer prerm upgrade 0.1.0
maintainer postinst configure 0.1.0
expect_registered 1
[ "$(entry Driver)" = /opt/hyv/libhyvodbc.so ] || fail "the edit is lost: Driver is '$(entry Driver)'"

step="remove"
maintainer prerm remove
maintainer postrm remove
expect_unregistered
[ ! -e "$state" ] || fail "marker left after unregistering"

step="install again after remove"
maintainer postinst configure 0.1.0
expect_registered 1

step="remove and purge"
maintainer prerm remove
maintainer postrm remove
maintainer postrm purge
expect_unregistered
[ ! -e "$root/var/lib/hyvsetup" ] || fail "state directory left after purge"
expect_others_untouched

# --- shared with the driver's package: the entry lives while a package uses it
reset_configuration
step="shared: the driver's package installs first"
other_package -i -d -f "$template"
expect_registered 1
step="shared: install"
maintainer postinst configure
expect_registered 2
step="shared: second install"
maintainer postinst configure 0.1.0
expect_registered 2
step="shared: remove"
maintainer prerm remove
maintainer postrm remove
expect_registered 1
# The other package's template also names this library as Setup=: not ours to change,
# so the removal says so.
grep -q -F "keeps Setup=$moduledir/libhyvsetup.so" "$log" || fail "the removal did not say that Setup= stays"
step="shared: purge"
maintainer postrm purge
expect_registered 1
step="shared: the driver's package goes"
other_package -u -d -n "$driver"
expect_unregistered
expect_others_untouched

# --- an entry of that name is already there (the driver's own package wrote it without
# Setup=, an administrator wrote one without a count): installing counts a usage and
# changes no setting, adding only the Setup keys it lacks; removing takes back exactly
# what was added, so the file is as it was, byte for byte.
for existing in \
    "[$driver]\nDescription=from the driver's package\nDriver=/opt/hyv/libhyvodbc.so\nUsageCount=1\n\n[Zeta]\nDriver=/z.so\n" \
    "[$driver]\nDriver = /opt/hyv/libhyvodbc.so\nSetup = /opt/hyv/libhyvsetup-admin.so\nFileUsage=1\n"; do
  reset_configuration
  printf "$existing" >>"$ini"
  before="$(cat "$ini")"
  step="existing entry: install ($(entry Driver), count '$(entry UsageCount)')"
  had_setup="$(entry Setup)"
  maintainer postinst configure
  count="$(entry UsageCount)"
  [ "$count" = 2 ] || fail "UsageCount is '$count', expected 2"
  [ "$(entry Driver)" = /opt/hyv/libhyvodbc.so ] || fail "Driver was rewritten: '$(entry Driver)'"
  if [ -n "$had_setup" ]; then
    [ "$(entry Setup)" = "$had_setup" ] || fail "Setup was rewritten: '$(entry Setup)'"
  else
    [ "$(entry Setup)" = "$moduledir/libhyvsetup.so" ] || fail "no Setup= added: '$(entry Setup)'"
  fi
  [ "$(entry Setup64)" = "$moduledir/libhyvsetup.so" ] || fail "no Setup64= added: '$(entry Setup64)'"
  step="existing entry: reinstall"
  maintainer prerm upgrade 0.1.0
  maintainer postinst configure 0.1.0
  [ "$(entry UsageCount)" = 2 ] || fail "counted twice: UsageCount '$(entry UsageCount)'"
  step="existing entry: remove"
  maintainer prerm remove
  maintainer postrm remove
  [ "$(cat "$ini")" = "$before" ] || fail "odbcinst.ini is not as it was: $(diff <(echo "$before") "$ini")"
  expect_others_untouched
done

# --- the registration lost (odbcinst -u -d by hand): a configure (dpkg-reconfigure, a
# reinstall) puts it back, counted once
reset_configuration
step="lost registration: install"
maintainer postinst configure
expect_registered 1
other_package -u -d -n "$driver"
expect_unregistered
step="lost registration: dpkg-reconfigure"
maintainer postinst configure 0.1.0
expect_registered 1
[ "$(entry Setup)" = "$moduledir/libhyvsetup.so" ] || fail "Setup is '$(entry Setup)'"
grep -q -F "was missing from $ini; registered it again" "$log" || fail "the configure did not say so"
step="lost registration: reinstall"
maintainer prerm upgrade 0.1.0
maintainer postinst configure 0.1.0
expect_registered 1
step="lost registration: remove"
maintainer prerm remove
maintainer postrm remove
expect_unregistered
expect_others_untouched

# --- purge removes the lock file the library made beside the system's odbc.ini (a plain
# file only: a link there is left, and so is what it points to)
reset_configuration
step="purge: the lock file"
maintainer postinst configure
: >"$ODBCSYSINI/odbc.ini.lock"
maintainer prerm remove
maintainer postrm remove
[ -e "$ODBCSYSINI/odbc.ini.lock" ] || fail "a removal (not a purge) took the lock file"
maintainer postrm purge
[ ! -e "$ODBCSYSINI/odbc.ini.lock" ] || fail "the lock file stayed after purge"
expect_others_untouched
step="purge: a link in the lock file's place"
maintainer postinst configure
echo keep >"$work/elsewhere"
ln -s "$work/elsewhere" "$ODBCSYSINI/odbc.ini.lock"
maintainer prerm remove
maintainer postrm purge
[ -L "$ODBCSYSINI/odbc.ini.lock" ] && [ "$(cat "$work/elsewhere")" = keep ] || fail "the link or its target was touched"
rm -f "$ODBCSYSINI/odbc.ini.lock"

# --- odbcinst fails on remove: the removal goes on, the purge gives the usage back
reset_configuration
step="failed unregistration"
maintainer postinst configure
printf '#!/bin/sh\nexit 1\n' >"$work/bin/odbcinst"
chmod +x "$work/bin/odbcinst"
PATH="$work/bin:$PATH" maintainer prerm remove
expect_registered 1
[ -e "$state" ] || fail "marker gone although the usage was not given back"
maintainer postrm remove
maintainer postrm purge
expect_unregistered
expect_others_untouched

# --- no ODBCSYSINI: the configuration of dpkg's root is used, never the machine's. A
# guard in front of odbcinst refuses any other configuration, so a fault cannot reach
# the machine's odbcinst.ini.
reset_configuration
step="the root's own configuration"
real_odbcinst="$(command -v odbcinst)"
mkdir -p "$work/guard" "$root/etc"
printf '#!/bin/sh
[ "${ODBCSYSINI:-}" = "%s" ] || { echo "odbcinst called with ODBCSYSINI=${ODBCSYSINI:-}" >&2; exit 1; }
exec %s "$@"
' \
  "$root/etc" "$real_odbcinst" >"$work/guard/odbcinst"
chmod +x "$work/guard/odbcinst"
ODBCSYSINI="" PATH="$work/guard:$PATH" maintainer postinst configure
ini="$root/etc/odbcinst.ini"
expect_registered 1
ODBCSYSINI="" PATH="$work/guard:$PATH" maintainer prerm remove
expect_unregistered
ini="$ODBCSYSINI/odbcinst.ini"

if [ "$failures" -ne 0 ]; then
  echo "--- maintainer script log" >&2
  cat "$log" >&2
  echo "--- $ini" >&2
  cat "$ini" >&2 || true
  exit 1
fi
echo "registration through the maintainer scripts: ok"
