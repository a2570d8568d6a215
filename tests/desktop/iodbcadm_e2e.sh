#!/usr/bin/env bash
# iODBC's graphical administrator (iodbcadm-gtk, a GTK 2 program) configures a data
# source of the driver: started without a terminal on a virtual X server (this script
# runs under xvfb-run), Configure on the User DSN page opens the setup sheet as a window
# of its own process, above the administrator's window; a description typed with the
# keyboard and OK reach odbc.ini. The sheet is centred on the administrator's window.
#
#   iodbcadm_e2e.sh LIB_DIR SQLITE_DRIVER
set -u
lib_dir=$1
sqlite_driver=$2
driver_name="HYV ODBC Driver"

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/admin.log" ] && sed 's/^/  administrator: /' "$work/admin.log" >&2
  exit 1
}
for tool in iodbcadm-gtk xdotool xprop xwininfo setsid; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X server (run under xvfb-run)"; exit 77; }
[ -x "$lib_dir/hyvsetup-gui" ] || { echo "SKIP: hyvsetup-gui was not built (no GTK 3)"; exit 77; }

work=$(mktemp -d)
admin=
cleanup() {
  [ -n "$admin" ] && kill "$admin" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# iODBC's files: ODBCINI the user data sources, SYSODBCINI the system ones,
# ODBCINSTINI / SYSODBCINSTINI the drivers.
mkdir -p "$work/home"
cat > "$work/odbcinst.ini" <<INI
[ODBC Drivers]
$driver_name=Installed

[$driver_name]
Driver=$sqlite_driver
Setup=$lib_dir/libhyvsetup.so
INI
cat > "$work/odbc.ini" <<INI
[ODBC Data Sources]
Sample=$driver_name

[Sample]
Driver=$driver_name
Description=Sample data source
INI
: > "$work/system.ini"
export HOME="$work/home" ODBCINI="$work/odbc.ini" SYSODBCINI="$work/system.ini"
export ODBCINSTINI="$work/odbcinst.ini" SYSODBCINSTINI="$work/odbcinst.ini"

# No terminal on any stream, as from a desktop menu.
setsid iodbcadm-gtk < /dev/null > "$work/admin.log" 2>&1 &
admin=$!
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^iODBC Data Source Administrator$' | head -n 1)
[ -n "$main" ] || fail "the administrator's window did not appear"
# Away from the screen's centre, where a sheet centred on the screen would also be.
xdotool windowmove --sync "$main" 560 120
# No window manager runs, so the window keeps the place it was given: the User DSN page
# draws its first row and its Configure button here. The list may not be filled when
# the window first shows: the clicks are repeated (bounded) until the sheet appears.
sheet=
for _ in 1 2 3 4 5; do
  xdotool mousemove --window "$main" 45 87 click 1
  xdotool mousemove --window "$main" 543 145 click 1
  sheet=$(timeout 8 xdotool search --sync --onlyvisible --name '^HYV Data Source Setup$' | head -n 1)
  [ -n "$sheet" ] && break
done
[ -n "$sheet" ] || fail "the setup sheet's window did not appear"

# The sheet stays above the administrator: transient for one of its windows.
owner=$(xprop -id "$sheet" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')
[ -n "$owner" ] || fail "the sheet is not transient for the administrator's window"
admin_windows=$(xdotool search --pid "$admin" 2> /dev/null | xargs -n1 printf '0x%x\n')
echo "$admin_windows" | grep -qix "$owner" || fail "the sheet is transient for $owner, not a window of the administrator"

# Centred on that window, from the X server's own geometry (no window manager moves
# it): the centres meet. The administrator's window was moved off the screen's centre,
# so a sheet centred on the screen instead does not pass.
geometry() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
hx=$(geometry "$owner" 'Absolute upper-left X') hy=$(geometry "$owner" 'Absolute upper-left Y')
hw=$(geometry "$owner" Width) hh=$(geometry "$owner" Height)
sx=$(geometry "$sheet" 'Absolute upper-left X') sy=$(geometry "$sheet" 'Absolute upper-left Y')
sw=$(geometry "$sheet" Width) sh=$(geometry "$sheet" Height)
echo "host window ${hw}x${hh}+${hx}+${hy}, sheet ${sw}x${sh}+${sx}+${sy}"
centred() {  # centred HOST_START HOST_SIZE SHEET_START SHEET_SIZE
  local delta=$((($3 + $4 / 2) - ($1 + $2 / 2)))
  [ "${delta#-}" -le 2 ]
}
centred "$hx" "$hw" "$sx" "$sw" || fail "the sheet is not centred across the host's window"
centred "$hy" "$hh" "$sy" "$sh" || fail "the sheet is not centred along the host's window"

xdotool windowfocus --sync "$sheet"
xdotool key alt+d ctrl+e ctrl+u
xdotool type --delay 20 "configured from iodbcadm"
xdotool key Return
for _ in $(seq 1 200); do
  xdotool search --onlyvisible --name '^HYV Data Source Setup$' > /dev/null 2>&1 || break
  sleep 0.1
done
kill -0 "$admin" 2> /dev/null || fail "the administrator is gone"
grep -Eq "^Description *= *configured from iodbcadm$" "$work/odbc.ini" || fail "odbc.ini does not hold the description: $(cat "$work/odbc.ini")"
echo "PASS: iodbcadm-gtk configured Sample in the desktop sheet"
