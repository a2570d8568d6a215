#!/usr/bin/env bash
# Pictures of the setup sheet as a desktop window, one per page, for the README:
#   scripts/desktop-screenshots.sh     -> docs/desktop-general.png ... docs/desktop-about.png
# The sheet runs on a virtual X server (xvfb-run) in a private ODBC configuration under
# build/desktop-screenshots (made anew on every run), opened by the tests' graphical host
# on the sample data source; the window is captured once it stops changing (bounded: the
# About page's animation never stops).
set -euo pipefail
self="$(realpath "$0")"
cd "$(dirname "$self")/.."
top="$(pwd)"
work="$top/build/desktop-screenshots"

if [ "${1:-}" = "--inside-x" ]; then
  setsid build/bin/foreign_host "HYV ODBC Driver" Sample < /dev/null > "$work/host.log" 2>&1 &
  host=$!
  trap 'kill "$host" 2>/dev/null || true' EXIT
  id="$(timeout 30 xdotool search --sync --onlyvisible --name '^HYV Data Source Setup$' | head -n 1)"
  [ -n "$id" ] || { echo "the sheet's window did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$id"
  capture() {  # capture FILE PREVIOUS: waits until the window differs from PREVIOUS and holds still
    local last="" now
    for _ in $(seq 1 40); do
      import -window "$id" "$work/now.png"
      now="$(md5sum < "$work/now.png")"
      if [ "$now" = "$last" ] && [ "$now" != "$2" ]; then break; fi
      last="$now"
      sleep 0.1
    done
    cp "$work/now.png" "$1"
    echo "$now"
  }
  previous=""
  for page in general advanced bind about; do
    previous="$(capture "$top/docs/desktop-$page.png" "$previous")"
    echo "docs/desktop-$page.png"
    xdotool key ctrl+Next
  done
  xdotool key Escape
  exit 0
fi

scripts/install-deps.sh
scripts/build.sh default
sqlite_driver=""
for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so; do
  if [ -f "$candidate" ]; then sqlite_driver="$candidate"; break; fi
done
[ -n "$sqlite_driver" ] || { echo "the SQLite ODBC driver (libsqliteodbc) is missing" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/sys"
export ODBCSYSINI="$work/sys" ODBCINI="$work/odbc.ini" HOME="$work"
printf '[HYV ODBC Driver]\nDriver=%s\nSetup=%s\n' "$sqlite_driver" "$top/build/lib/libhyvsetup.so" > "$ODBCSYSINI/odbcinst.ini"
: > "$ODBCINI"
build/bin/hyvsetup add Sample DESC="Sample data source" DB="$work/sample.db" > /dev/null
timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' "$self" --inside-x
