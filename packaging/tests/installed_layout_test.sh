#!/usr/bin/env bash
# The package's files work where the package puts them: the package is unpacked into a
# scratch root, the unpacked hyvsetup registers the driver in a private ODBC
# configuration (Driver= the SQLite ODBC driver, as in the sandbox), adds a data source
# and opens its sheet in a tmux pane. The sheet's caption comes from
# the resource file, the page's help from the help file, the terminal display and the
# connection test's helper from the module directory, the programs' libraries through
# their RUNPATH; nothing is taken from the build tree.
#   installed_layout_test.sh PACKAGE.deb MODULE_DIR SQLITE_DRIVER
set -u
deb=$1
moduledir=$2
sqlite_driver=$3
case_name=installed_layout
source "$(dirname "$0")/../../platform/tui/tests/tmux_harness.sh"

root="$work/root"
mkdir -p "$root" "$work/sys"
dpkg-deb -x "$deb" "$root" || fail "cannot unpack $deb"
hyvsetup="$root/usr/bin/hyvsetup"
# The tool's libraries, and the connection test helper's, come from the unpacked module
# directory.
for pair in "usr/bin/hyvsetup libwinui.so" "usr/bin/hyvsetup libkqutl16.so" \
            "${moduledir#/}/hyvsetup-connect libkqutl16.so"; do
  set -- $pair
  loaded=$(ldd "$root/$1" | awk -v l="$2" '$1 == l { print $3 }')
  [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$root$moduledir/$2")" ] ||
    fail "$1 does not load $2 from the package: $(ldd "$root/$1")"
done

# The unpacked tool registers the driver as after an install from source: Setup= the
# setup library of its own installation.
export ODBCSYSINI="$work/sys" ODBCINI="$work/odbc.ini"
: > "$ODBCINI"
"$hyvsetup" register-driver --driver-lib "$sqlite_driver" > "$work/register.out" 2>&1 ||
  fail "register-driver failed: $(cat "$work/register.out")"
grep -qx "Setup=$root$moduledir/libhyvsetup.so" "$ODBCSYSINI/odbcinst.ini" ||
  fail "Setup= is not the unpacked library: $(cat "$ODBCSYSINI/odbcinst.ini")"
sqlite3 "$work/sample.db" "CREATE TABLE t (x INTEGER);" || fail "sqlite3 could not make the sample"
"$hyvsetup" add Packaged "DB=$work/sample.db" > "$work/add.out" 2>&1 || fail "add failed: $(cat "$work/add.out")"

# The sheet: caption, the page's help, Test Connect (in the calling process, or in the
# helper program under an installer that holds its configuration lock), Esc.
tm new-session -d -x 80 -y 24 -s t env ODBCSYSINI="$ODBCSYSINI" ODBCINI="$ODBCINI" LANG=C.UTF-8 LC_ALL= \
  bash -c '"$1" edit Packaged > "$2/out" 2>&1; echo "exit=$?" > "$2/status.tmp"; mv "$2/status.tmp" "$2/status"; exec sleep 600' \
  run "$hyvsetup" "$work"
wait_screen "HYV Data Source Setup"
keys F1
wait_screen "GENERAL PAGE"
keys Escape
wait_screen_gone "GENERAL PAGE"
keys M-t
wait_screen "Connection established!"
keys Enter
wait_screen_gone "Connection established!"
keys Escape
# Cancelled without an edit: the test's save is put back, status 3.
wait_file "$work/status"
grep -qx "exit=3" "$work/status" || fail "hyvsetup ended with $(cat "$work/status"): $(cat "$work/out")"

"$hyvsetup" unregister-driver > "$work/register.out" 2>&1 ||
  fail "unregister-driver failed: $(cat "$work/register.out")"
grep -qF "[HYV ODBC Driver]" "$ODBCSYSINI/odbcinst.ini" && fail "the entry is still there"
grep -qx "\[Packaged\]" "$ODBCINI" || fail "unregister-driver touched the data source"
echo "installed layout: ok"
