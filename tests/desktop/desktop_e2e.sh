#!/usr/bin/env bash
# End-to-end flows of the setup sheet as a desktop window: a graphical host with a
# window handle of its own and no terminal configures a data source through the real
# installer, the sheet appears on a virtual X server (this script runs under xvfb-run),
# keys go in through xdotool as a person types them, and the flows read odbc.ini after.
#
#   desktop_e2e.sh CASE FOREIGN_HOST HYVSETUP LIB_DIR SQLITE_DRIVER
set -u
case_name=$1
host=$2
hyvsetup=$3
lib_dir=$4
sqlite_driver=$5

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out" ] && sed 's/^/  host: /' "$work/out" >&2
  exit 1
}
for tool in xdotool setsid; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X server (run under xvfb-run)"; exit 77; }
[ -x "$lib_dir/hyvsetup-gui" ] || { echo "SKIP: hyvsetup-gui was not built (no GTK 3)"; exit 77; }

work=$(mktemp -d)
host_pid=
listener=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2> /dev/null
  [ -n "$listener" ] && kill "$listener" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export ODBCSYSINI="$work/sys" ODBCINI="$work/odbc.ini" HOME="$work"
mkdir -p "$ODBCSYSINI"
driver="HYV ODBC Driver"
write_driver() { printf '[%s]\nDriver=%s\nSetup=%s\n' "$driver" "$sqlite_driver" "$1/libhyvsetup.so" > "$ODBCSYSINI/odbcinst.ini"; }
write_driver "$lib_dir"
: > "$ODBCINI"
"$hyvsetup" add Desk DESC=before > /dev/null || fail "the silent add of Desk failed"
cp "$ODBCINI" "$work/before.ini"

# The host runs in a session of its own with no terminal on any stream, as a program
# started from a desktop menu does.
start_host() {
  setsid "$host" "$driver" Desk < /dev/null > "$work/out" 2>&1 &
  host_pid=$!
}
# Waits (bounded) for the host to report back.
wait_host() {
  for _ in $(seq 1 300); do
    grep -qx alive "$work/out" 2> /dev/null && return 0
    kill -0 "$host_pid" 2> /dev/null || break
    sleep 0.1
  done
  grep -qx alive "$work/out" 2> /dev/null || fail "the host did not come back alive"
}
expect_done() { grep -qx "done=$1" "$work/out" || fail "the request did not end with done=$1"; }
expect_error() { grep -q "^error .*$1" "$work/out" || fail "no installer error saying '$1'"; }
expect_unchanged() { cmp -s "$ODBCINI" "$work/before.ini" || fail "odbc.ini changed: $(diff "$work/before.ini" "$ODBCINI")"; }
# The sheet's window, once it is shown; keys then go to it.
sheet_window() {
  local id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name '^HYV Data Source Setup$' | head -n 1)
  [ -n "$id" ] || fail "the sheet's window did not appear"
  xdotool windowfocus --sync "$id" || fail "the sheet's window cannot take the focus"
  echo "$id"
}
# Waits (bounded) until a window of that title is shown.
wait_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" > /dev/null || fail "no window '$1' appeared"
}
window_height() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p'; }
# wait_height WINDOW OP PIXELS WHAT: waits (bounded) until the window's height OP PIXELS.
wait_height() {
  local height
  for _ in $(seq 1 100); do
    height=$(window_height "$1")
    [ "$height" "$2" "$3" ] && return 0
    sleep 0.1
  done
  fail "timed out waiting for $4 (height $height)"
}
type_description() {
  xdotool key alt+d ctrl+e ctrl+u
  xdotool type --delay 20 "$1"
}

case "$case_name" in
ok_saves_typed_edit)
  start_host
  sheet_window > /dev/null
  type_description "typed on the desktop"
  xdotool key Return
  wait_host
  expect_done 1
  grep -qx "Description=typed on the desktop" "$ODBCINI" || fail "odbc.ini does not hold the typed description: $(cat "$ODBCINI")"
  ;;

cancel_writes_nothing)
  start_host
  sheet_window > /dev/null
  type_description "never saved"
  # Esc with an edit asks first; Y discards.
  xdotool key Escape
  wait_window '.'
  for _ in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --name '.' | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
  xdotool key y
  wait_host
  expect_done 0
  expect_error "The setup was cancelled; nothing was changed"
  expect_unchanged
  ;;

tool_gui_option)
  # hyvsetup's --gui asks for the window (its own request keeps the terminal otherwise).
  setsid "$hyvsetup" edit Desk --gui < /dev/null > "$work/out" 2>&1 &
  host_pid=$!
  sheet_window > /dev/null
  type_description "from the tool's window"
  xdotool key Return
  wait "$host_pid" || fail "hyvsetup edit --gui ended with status $?"
  host_pid=
  grep -qx "Description=from the tool's window" "$ODBCINI" || fail "odbc.ini does not hold the typed description"
  ;;

display_killed)
  start_host
  sheet_window > /dev/null
  type_description "lost with the window"
  gui_pid=$(pgrep -P "$host_pid" -x hyvsetup-gui) || fail "no display process under the host"
  kill -9 "$gui_pid"
  wait_host
  expect_done 0
  expect_error "killed by signal 9"
  expect_unchanged
  ;;

host_killed)
  # The host's process dies with the sheet open: its display process sees the socket end
  # and leaves too.
  start_host
  sheet_window > /dev/null
  gui_pid=$(pgrep -P "$host_pid" -x hyvsetup-gui) || fail "no display process under the host"
  kill -9 "$host_pid"
  host_pid=
  for _ in $(seq 1 100); do
    kill -0 "$gui_pid" 2> /dev/null || break
    sleep 0.1
  done
  ! kill -0 "$gui_pid" 2> /dev/null || fail "the display process outlived its host"
  expect_unchanged
  ;;

display_program_missing)
  # A copy of the libraries without the display program (a server without hyvsetup-gtk).
  mkdir "$work/lib"
  cp -a "$lib_dir"/. "$work/lib"/
  rm "$work/lib/hyvsetup-gui"
  write_driver "$work/lib"
  start_host
  wait_host
  expect_done 0
  expect_error "hyvsetup-gui is not installed"
  expect_unchanged
  ;;

display_unreachable)
  DISPLAY=:31999 start_host
  wait_host
  expect_done 0
  expect_error "cannot open the display ':31999'"
  expect_unchanged
  ;;

test_connect_escape)
  # Test Connect against a server that accepts the connection and never answers (through
  # the PostgreSQL driver, the login timeout far away): Esc in the window ends the test at
  # once, and Esc again cancels the sheet with nothing changed. The tool's window runs
  # the test in its helper process, which Esc ends (a host's own window is the driver's
  # to prompt with, so there the test runs in the host's process until its timeout).
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no D-Bus session (run under dbus-run-session)"; exit 77; }
  /usr/bin/python3 -c 'import pyatspi' 2> /dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
  pg_driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so
  [ -r "$pg_driver" ] || { echo "SKIP: the PostgreSQL ODBC driver (odbc-postgresql) is not installed"; exit 77; }
  printf '[HYV PG Driver]\nDriver=%s\nSetup=%s\n' "$pg_driver" "$lib_dir/libhyvsetup.so" >> "$ODBCSYSINI/odbcinst.ini"
  # Listens on the PostgreSQL port of the first free 127.0.20.x and never accepts.
  /usr/bin/python3 - "$work/server" <<'PY' &
import os, socket, sys, time
for last in range(2, 250):
    server = socket.socket()
    try:
        server.bind(("127.0.20.%d" % last, 5432))
        server.listen(8)
    except OSError:
        server.close()
        continue
    with open(sys.argv[1] + ".tmp", "w") as out:
        out.write("127.0.20.%d\n" % last)
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    time.sleep(600)
PY
  listener=$!
  for _ in $(seq 1 100); do
    [ -s "$work/server" ] && break
    sleep 0.1
  done
  [ -s "$work/server" ] || fail "no address to listen on"
  "$hyvsetup" add PgHang --driver "HYV PG Driver" "SRVR=$(cat "$work/server")" UID=nobody DB=postgres > /dev/null ||
    fail "the silent add of PgHang failed"
  cp "$ODBCINI" "$work/before.ini"
  HYV_LOGIN_TIMEOUT=600 setsid "$hyvsetup" edit PgHang --gui < /dev/null > "$work/out" 2>&1 &
  host_pid=$!
  sheet_window > /dev/null
  xdotool key alt+t
  /usr/bin/python3 "$(dirname "$0")/wait_label.py" "Testing the connection... (Esc ends the test)" ||
    fail "the running test was not shown"
  xdotool key Escape
  /usr/bin/python3 "$(dirname "$0")/wait_label.py" "The connection test was ended; no connection was made" ||
    fail "Esc did not end the running test"
  xdotool key Escape
  # The save that ran before the test is undone: the request was cancelled (status 3).
  wait "$host_pid"
  status=$?
  host_pid=
  [ "$status" -eq 3 ] || fail "hyvsetup edit --gui ended with status $status, not 3 (cancelled)"
  expect_unchanged
  ;;

window_fits_page)
  # The window takes the height of the page shown: taller on Advanced, and back to the
  # General page's height when General is shown again.
  start_host
  id=$(sheet_window)
  general=$(window_height "$id")
  xdotool key ctrl+Next
  wait_height "$id" -gt "$general" "Advanced to make the window taller than General's $general pixels"
  xdotool key ctrl+Prior
  wait_height "$id" -eq "$general" "General to bring the window back to $general pixels"
  xdotool key Escape
  wait_host
  expect_done 0
  expect_unchanged
  ;;

mouse_edits)
  # Fields, tabs, check boxes and buttons with the mouse, found through AT-SPI.
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no D-Bus session (run under dbus-run-session)"; exit 77; }
  /usr/bin/python3 -c 'import pyatspi' 2> /dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
  start_host
  sheet_window > /dev/null  # no window manager gives a clicked window the keyboard
  /usr/bin/python3 "$(dirname "$0")/mouse_flow.py" "clicked and typed" || fail "the mouse flow failed"
  wait_host
  expect_done 1
  grep -qx "Description=clicked and typed" "$ODBCINI" || fail "odbc.ini does not hold the description: $(cat "$ODBCINI")"
  grep -qx "Trace=1" "$ODBCINI" || fail "odbc.ini does not hold Trace=1: $(cat "$ODBCINI")"
  grep -qx "Protocol=APPC" "$ODBCINI" || fail "odbc.ini does not hold Protocol=APPC: $(cat "$ODBCINI")"
  ;;

list_keys)
  # A list opened from the keyboard pops up the toolkit's list; the keys stay the model's.
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no D-Bus session (run under dbus-run-session)"; exit 77; }
  /usr/bin/python3 -c 'import pyatspi' 2> /dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
  start_host
  sheet_window > /dev/null
  /usr/bin/python3 "$(dirname "$0")/list_flow.py" || fail "the list flow failed"
  wait_host
  expect_done 1
  grep -qx "Protocol=APPC" "$ODBCINI" || fail "odbc.ini does not hold Protocol=APPC: $(cat "$ODBCINI")"
  ;;

layout_and_names)
  # The pages and dialogs through the accessibility bus (a private D-Bus session): the
  # toolkit's geometry and the names a screen reader reads, at GDK_SCALE (1 or 2).
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no D-Bus session (run under dbus-run-session)"; exit 77; }
  /usr/bin/python3 -c 'import pyatspi' 2> /dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
  start_host
  /usr/bin/python3 "$(dirname "$0")/sheet_check.py" || fail "the sheet's layout or names are wrong (GDK_SCALE=${GDK_SCALE:-1})"
  wait_host
  expect_done 0
  expect_unchanged
  ;;

*) fail "unknown case $case_name" ;;
esac
sed "s/^/  host: /" "$work/out"
echo "PASS: $case_name"
