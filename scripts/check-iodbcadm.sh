#!/usr/bin/env bash
# A check by hand (not part of the test suite): iODBC's graphical administrator
# iodbcadm-gtk, started without a terminal on a virtual X server, configures a data
# source whose driver has this build's setup library as its Setup. The sheet is kept off
# the desktop here (HYV_SETUP_DISPLAY=terminal; the desktop window has its own test,
# tests/desktop/iodbcadm_e2e.sh), so the library cannot show it, and the administrator's
# error box must say why, in the library's words. The script takes a picture of the screen with that box:
#   scripts/check-iodbcadm.sh      -> build/iodbcadm-configure-without-terminal.png
# Look at the picture: the box reads "The setup sheet cannot be shown: there is no
# terminal to show the dialog on". Exit status 0 when the box appeared and the picture
# was taken. Everything runs in a private iODBC configuration under
# build/iodbcadm-check (made anew on every run; HOME points there too).
set -euo pipefail
self="$(realpath "$0")"
cd "$(dirname "$self")/.."
top="$(pwd)"
work="$top/build/iodbcadm-check"
shot="$top/build/iodbcadm-configure-without-terminal.png"
driver_name="HYV ODBC Driver"

# The second half: runs inside xvfb-run (see the end of the script).
if [ "${1:-}" = "--inside-x" ]; then
  # setsid and the redirections leave the administrator without a controlling
  # terminal and without a terminal on any of its standard streams.
  setsid iodbcadm-gtk </dev/null >"$work/iodbcadm-gtk.log" 2>&1 &
  admin=$!
  trap 'kill "$admin" 2>/dev/null || true' EXIT
  main="$(timeout 20 xdotool search --sync --onlyvisible --name '^iODBC Data Source Administrator$' | head -n 1)" || true
  if [ -z "$main" ]; then echo "the administrator's window did not appear" >&2; exit 1; fi
  echo "administrator: pid $admin, terminal '$(ps -o tty= -p "$admin" | tr -d ' ')'"
  sleep 1
  # No window manager runs, so the window keeps the place GTK gave it and clicks land
  # where the User DSN page draws its first row and its Configure button.
  xdotool mousemove --window "$main" 45 87 click 1
  sleep 0.5
  xdotool mousemove --window "$main" 543 145 click 1
  box="$(timeout 15 xdotool search --sync --onlyvisible --name '^Error' | head -n 1)" || true
  sleep 1
  import -window root "$shot"
  if [ -z "$box" ]; then echo "no error box appeared (the picture shows what did)" >&2; exit 1; fi
  echo "error box: '$(xdotool getwindowname "$box")'"
  if ! kill -0 "$admin" 2>/dev/null; then echo "the administrator is gone" >&2; exit 1; fi
  exit 0
fi

# Installs what is missing: the build's and iODBC's packages, and the X tools.
scripts/install-deps.sh xvfb xauth xdotool imagemagick
[ -f build/lib/libhyvsetup.so ] || scripts/build.sh default

sqlite_driver=""
for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so; do
  if [ -f "$candidate" ]; then sqlite_driver="$candidate"; break; fi
done
if [ -z "$sqlite_driver" ]; then echo "the SQLite ODBC driver (libsqliteodbc) is missing" >&2; exit 1; fi

# iODBC's files: ODBCINI the user data sources, SYSODBCINI the system ones,
# ODBCINSTINI / SYSODBCINSTINI the drivers.
rm -rf "$work" "$shot"
mkdir -p "$work/home"
cat > "$work/odbcinst.ini" <<INI
[ODBC Drivers]
$driver_name=Installed

[$driver_name]
Driver=$sqlite_driver
Setup=$top/build/lib/libhyvsetup.so
INI
cat > "$work/odbc.ini" <<INI
[ODBC Data Sources]
Sample=$driver_name

[Sample]
Driver=$driver_name
Description=Sample data source
INI
: > "$work/system.ini"
cp "$work/odbc.ini" "$work/odbc.ini.before"
export HOME="$work/home" ODBCINI="$work/odbc.ini" SYSODBCINI="$work/system.ini"
export ODBCINSTINI="$work/odbcinst.ini" SYSODBCINSTINI="$work/odbcinst.ini"
export HYV_SETUP_DISPLAY=terminal

status=0
timeout 90 xvfb-run -a -s '-screen 0 1024x768x24' "$self" --inside-x </dev/null || status=$?
echo "== the administrator's log"
cat "$work/iodbcadm-gtk.log" 2>/dev/null || true
echo "== end of log"
if cmp -s "$work/odbc.ini" "$work/odbc.ini.before"; then
  echo "odbc.ini unchanged"
else
  echo "odbc.ini changed:"; diff "$work/odbc.ini.before" "$work/odbc.ini" || true
fi
if [ ! -f "$shot" ]; then echo "no picture was taken" >&2; exit 1; fi
echo "picture: $shot"
exit "$status"
