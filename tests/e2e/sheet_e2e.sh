#!/usr/bin/env bash
# End-to-end flows of the product in a real terminal: hyvsetup runs in a tmux pane
# against a private ODBC configuration (the driver registered with this build's setup
# library and the SQLite ODBC driver), keys go in as a person types them, and the flows
# read odbc.ini afterwards.
#
#   sheet_e2e.sh CASE HYVSETUP SETUP_LIBRARY SQLITE_DRIVER [STANDIN_USER_TOOL]
set -u
case_name=$1
hyvsetup=$2
setup_library=$3
sqlite_driver=$4
standin_user_tool=${5:-}

source "$(dirname "$0")/../../platform/tui/tests/tmux_harness.sh"
source "$(dirname "$0")/standin_state.sh"

# Run against an installer built from source (tests/installer_variant_run.sh): the tool
# must really load it.
if [ -n "${HYV_EXPECT_ODBCINST:-}" ]; then
  loaded=$(ldd "$hyvsetup" | awk '$1 == "libodbcinst.so.2" {print $3}')
  [ "$(realpath "$loaded")" = "$(realpath "$HYV_EXPECT_ODBCINST")" ] ||
    fail "hyvsetup loads the installer $loaded, not $HYV_EXPECT_ODBCINST"
fi

export ODBCSYSINI="$work/sys" ODBCINI="$work/odbc.ini"
mkdir -p "$ODBCSYSINI"
printf '[HYV ODBC Driver]\nDriver=%s\nSetup=%s\n' "$sqlite_driver" "$setup_library" > "$ODBCSYSINI/odbcinst.ini"
: > "$ODBCINI"

# Runs hyvsetup with the given arguments in an 80 x 24 pane (PANE_WIDTH, PANE_HEIGHT
# choose another size); the shell around it keeps the pane open and records the exit
# status. Standard output goes to $work/out with the errors, or to $work/out.json
# when SPLIT_OUTPUT is set.
start() {
  local stdout_file="$work/out" stderr_to="&1"
  [ -n "${SPLIT_OUTPUT:-}" ] && { stdout_file="$work/out.json"; stderr_to="$work/out"; }
  cat > "$work/run.sh" <<SCRIPT
"\$@" > "$stdout_file" 2>$stderr_to
echo "exit=\$?" > "$work/status.tmp"
mv "$work/status.tmp" "$work/status"
echo flow-ended
exec sleep 600
SCRIPT
  tm new-session -d -x "${PANE_WIDTH:-80}" -y "${PANE_HEIGHT:-24}" -s t env ODBCSYSINI="$ODBCSYSINI" ODBCINI="$ODBCINI" LANG=C.UTF-8 LC_ALL= \
    ${LD_LIBRARY_PATH:+"LD_LIBRARY_PATH=$LD_LIBRARY_PATH"} \
    ${HYV_LOGIN_TIMEOUT:+"HYV_LOGIN_TIMEOUT=$HYV_LOGIN_TIMEOUT"} \
    bash "$work/run.sh" "$hyvsetup" "$@"
}
expect_exit() {
  wait_file "$work/status"
  grep -qx "exit=$1" "$work/status" || fail "hyvsetup ended with $(cat "$work/status"): $(cat "$work/out")"
}
# The value of KEY in section DSN of odbc.ini.
value() {
  awk -v s="[$1]" -v k="$2" '$0 == s {in_s = 1; next} /^\[/ {in_s = 0}
    in_s { i = index($0, "="); if (i && substr($0, 1, i - 1) == k) { print substr($0, i + 1); exit } }' "$ODBCINI"
}
expect_value() {
  local got
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || fail "[$1] $2 is '$got', not '$3'"
}
# The pane grows from 80 x 24 to 100 x 30 while the sheet waits for a key: it is laid out
# again at once (as wide as the terminal, centred 3 rows down), without a key pressed.
expect_resize_noticed() {
  tm resize-window -t t -x 100 -y 30
  for _ in $(seq 200); do
    line 3 | grep -q '^┌.*┐$' && return 0
    sleep 0.05
  done
  fail "the resize was not noticed: row 3 is $(line 3)"
}
silent_add() { "$hyvsetup" add "$@" > /dev/null || fail "the silent add of $1 failed"; }

SHEET="HYV Data Source Setup"

case "$case_name" in
add_interactively)
  # The name box has the focus; Tab goes on to the description; Enter is OK.
  start -i add
  wait_screen "$SHEET"
  text "Typed"
  keys Tab
  text "Typed in a terminal"
  wait_screen "Typed in a terminal"
  keys Enter
  expect_exit 0
  expect_value Typed Description "Typed in a terminal"
  expect_value Typed Driver "HYV ODBC Driver"
  ;;

apply_then_cancel)
  silent_add Kept DESC=before
  start edit Kept
  wait_screen "$SHEET"
  keys M-d
  keys End
  text " applied"
  keys M-a  # Apply Now
  wait_screen "before applied"
  text " and not"
  keys Escape
  wait_screen "Discard the changes?"
  keys y
  # Cancelled after an apply wrote: status 4, and the message says the changes stay.
  expect_exit 4
  grep -q "after Apply Now had written the data source 'Kept'; those changes stay" "$work/out" ||
    fail "no word of the written changes: $(cat "$work/out")"
  expect_value Kept Description "before applied"
  ;;

cancel_untouched)
  silent_add Calm DESC=before
  cp "$ODBCINI" "$work/before.ini"
  start edit Calm
  wait_screen "$SHEET"
  keys M-d
  text " typed"
  keys Escape
  # The edit is not applied: Esc asks first.
  wait_screen "Discard the changes?"
  keys y
  # Cancelled with nothing written: status 3 and the file as it was.
  expect_exit 3
  grep -qx "hyvsetup: The setup was cancelled; nothing was changed" "$work/out" ||
    fail "no word of the cancel: $(cat "$work/out")"
  cmp -s "$ODBCINI" "$work/before.ini" || fail "the cancel changed odbc.ini"
  ;;

no_controlling_terminal)
  # setsid: no controlling terminal, but standard input and output are the pane's
  # terminal, and the sheet is shown there.
  silent_add Loose DESC=before
  cat > "$work/run.sh" <<SCRIPT
setsid -w "\$@"
echo "exit=\$?" > "$work/status.tmp"
mv "$work/status.tmp" "$work/status"
echo flow-ended
exec sleep 600
SCRIPT
  tm new-session -d -x 80 -y 24 -s t env ODBCSYSINI="$ODBCSYSINI" ODBCINI="$ODBCINI" LANG=C.UTF-8 LC_ALL= \
    ${LD_LIBRARY_PATH:+"LD_LIBRARY_PATH=$LD_LIBRARY_PATH"} \
    bash "$work/run.sh" "$hyvsetup" edit Loose
  wait_screen "$SHEET"
  expect_resize_noticed
  keys M-d
  text " typed"
  keys Enter
  expect_exit 0
  expect_value Loose Description "before typed"
  ;;

su_without_terminal)
  # su to another user without a new terminal: no controlling terminal, and the user may
  # not open the pane's terminal device; the sheet is shown on standard input and output,
  # notices a resize, and saves.
  [ "$(id -u)" = 0 ] || { echo "SKIP: adding a user to switch to with su needs root"; exit 77; }
  user="hyve2e$$"
  added=
  for _ in $(seq 50); do  # another program may hold the lock of /etc/passwd a moment
    useradd -M -d "$work" -s /bin/bash "$user" 2> "$work/useradd.err" && { added=1; break; }
    sleep 0.1
  done
  [ -n "$added" ] || fail "useradd $user failed: $(cat "$work/useradd.err")"
  trap 'cleanup; userdel -f "$user" >/dev/null 2>&1' EXIT
  silent_add Switched DESC=before
  chown -R "$user" "$work"
  chmod 755 "$work"
  cat > "$work/run.sh" <<SCRIPT
su - "$user" -c "env ODBCSYSINI='$ODBCSYSINI' ODBCINI='$ODBCINI' LANG=C.UTF-8 ${LD_LIBRARY_PATH:+LD_LIBRARY_PATH='$LD_LIBRARY_PATH'} '$hyvsetup' edit Switched"
echo "exit=\$?" > "$work/status.tmp"
mv "$work/status.tmp" "$work/status"
echo flow-ended
exec sleep 600
SCRIPT
  tm new-session -d -x 80 -y 24 -s t bash "$work/run.sh"
  wait_screen "$SHEET"
  expect_resize_noticed
  keys M-d
  text " by su"
  keys Enter
  expect_exit 0
  expect_value Switched Description "before by su"
  ;;

rename_on_the_sheet)
  silent_add Old DESC=kept
  start edit Old
  wait_screen "$SHEET"
  keys M-n End BSpace BSpace BSpace
  text "New"
  keys Enter
  expect_exit 0
  grep -qx "Data source 'Old' renamed to 'New' and configured." "$work/out" || fail "said: $(cat "$work/out")"
  expect_value New Description kept
  [ -z "$(value Old Description)" ] || fail "the old section stayed"
  ;;

command_line_values)
  # Values given on the command line are edits: Apply Now is lit, Esc asks, and Yes
  # leaves the file as it was (status 3); OK writes them.
  silent_add Given DESC=before
  cp "$ODBCINI" "$work/before.ini"
  start edit Given PORT=6000 "DESC=From the command line"
  wait_screen "[From the command line"
  expect_no_screen "· Apply Now ·"
  keys Escape
  wait_screen "Discard the changes?"
  keys y
  expect_exit 3
  cmp -s "$ODBCINI" "$work/before.ini" || fail "the cancel wrote: $(cat "$ODBCINI")"
  tm kill-server >/dev/null 2>&1
  rm -f "$work/status"
  start edit Given PORT=6000
  wait_screen "$SHEET"
  keys Enter
  expect_exit 0
  expect_value Given TcpPort 6000
  ;;

test_connect_sample)
  # Test Connect saves before it connects; without an edit, Esc ends at once and the
  # file is as it was.
  sqlite3 "$work/sample.db" "CREATE TABLE t (x INTEGER);" || fail "sqlite3 could not make the sample"
  silent_add Sample "DB=$work/sample.db"
  cp "$ODBCINI" "$work/before.ini"
  start edit Sample
  wait_screen "$SHEET"
  keys M-t
  wait_screen "Connection established!"
  keys Enter
  wait_screen_gone "Connection established!"
  expect_screen "Saved and tested: connection established"
  keys Escape
  expect_exit 3
  cmp -s "$ODBCINI" "$work/before.ini" || fail "the cancel left Test Connect's save: $(cat "$ODBCINI")"
  ;;

test_connect_escape)
  # A server that accepts the connection and never answers, reached through the
  # PostgreSQL driver with a login timeout far away: Esc ends the test at once.
  pg_driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so
  [ -r "$pg_driver" ] || { echo "SKIP: the PostgreSQL ODBC driver (odbc-postgresql) is not installed"; exit 77; }
  printf '\n[HYV PG Driver]\nDriver=%s\nSetup=%s\n' "$pg_driver" "$setup_library" >> "$ODBCSYSINI/odbcinst.ini"
  perl -MIO::Socket::INET -e '
    for my $last (2 .. 249) {
      my $s = IO::Socket::INET->new(LocalAddr => "127.0.19.$last", LocalPort => 5432, Listen => 8) or next;
      open(my $out, ">", $ARGV[0]) or die; print $out "127.0.19.$last\n"; close $out;
      sleep 600; exit 0;
    }' "$work/host.tmp" &
  listener=$!
  trap 'kill $listener 2>/dev/null; cleanup' EXIT
  wait_file "$work/host.tmp"
  host=$(cat "$work/host.tmp")
  "$hyvsetup" add PgHang --driver "HYV PG Driver" "SRVR=$host" UID=nobody DB=postgres > /dev/null ||
    fail "the silent add failed"
  HYV_LOGIN_TIMEOUT=600 start edit PgHang
  wait_screen "$SHEET"
  keys M-t
  wait_screen "Esc ends the test"
  keys Escape
  wait_screen "The connection test was ended"
  keys Escape
  # The save that ran before the test is undone: nothing was changed.
  expect_exit 3
  ;;

test_connect_failure)
  # A bad database tried with Test Connect, then Esc: the edit is still pending (Esc
  # asks), and Yes puts the data source back as the sheet found it.
  sqlite3 "$work/sample.db" "CREATE TABLE t (x INTEGER);" || fail "sqlite3 could not make the sample"
  silent_add Broken "DB=$work/sample.db"
  cp "$ODBCINI" "$work/before.ini"
  start edit Broken
  wait_screen "$SHEET"
  keys M-b End C-u
  text /nonexistent/x.db
  keys M-t
  wait_screen "Test Connect Error"
  keys Enter
  wait_screen_gone "Test Connect Error"
  keys Escape
  wait_screen "Discard the changes?"
  keys y
  expect_exit 3
  grep -qx "hyvsetup: The setup was cancelled; nothing was changed" "$work/out" || fail "said: $(cat "$work/out")"
  cmp -s "$ODBCINI" "$work/before.ini" || fail "the cancel left Test Connect's save: $(cat "$ODBCINI")"
  ;;

choose_translator)
  printf '\n[ODBC Translators]\nUpper Case=Installed\n\n[Upper Case]\nTranslator=/usr/lib/libuppertr.so\n' \
    >> "$ODBCSYSINI/odbcinst.ini"
  silent_add Tr
  start edit Tr
  wait_screen "$SHEET"
  keys M-2
  wait_screen "Logon ID:"
  keys M-n
  wait_screen "Select Translator"
  keys Right
  wait_screen "/usr/lib/libuppertr.so"
  keys Tab BSpace
  text "7"
  keys Enter
  wait_screen_gone "Select Translator"
  keys M-l Enter  # from the logon id box, Enter is the sheet's OK
  expect_exit 0
  expect_value Tr TranslationName "Upper Case"
  expect_value Tr TranslationDll /usr/lib/libuppertr.so
  expect_value Tr TranslationOption 7
  ;;

refused_name_then_mended)
  # A refused name puts the cursor back into the name box; mended, Enter saves.
  start -i add
  wait_screen "$SHEET"
  text "Bad["
  keys Tab
  text "described"
  keys Enter
  wait_screen "Invalid data source name."
  keys Enter
  wait_screen_gone "Invalid data source name."
  keys End BSpace
  text "Good"
  keys Enter
  expect_exit 0
  expect_value BadGood Description described
  ;;

apply_says_saved)
  silent_add Said DESC=before
  start edit Said
  wait_screen "$SHEET"
  keys M-d End
  text " and after"
  keys M-a
  wait_screen "Saved to $ODBCINI"
  expect_value Said Description "before and after"
  keys Escape
  expect_exit 4  # cancelled after an apply had written
  ;;

standin_user_no_echo)
  # On a terminal the tool asks for the password and does not show it.
  [ -n "$standin_user_tool" ] || fail "no stand-in user tool given"
  mkdir -m 700 "$work/home"
  tm new-session -d -x 80 -y 24 -s t bash -c "'$standin_user_tool' --home '$work/home' add EchoTest; echo exit=\$? > '$work/status'; exec sleep 600"
  wait_screen "Password:"
  text "Hidden42"
  keys Enter
  wait_file "$work/status"
  grep -qx "exit=0" "$work/status" || fail "the tool failed: $(cat "$work/status")"
  expect_no_screen "Hidden42"
  grep -q "^EchoTest:" "$work/home/.hyvstandin/users" || fail "the user was not added"
  ;;

bind_packages)
  # The stand-ins keep their users and catalogue beside the setup library; other tests
  # use the same files, so this flow holds their lock and puts the files back at the end.
  [ -n "$standin_user_tool" ] || fail "no stand-in user tool given"
  home=$(dirname "$setup_library")
  hold_standin_state "$home"
  user="T$$"
  user=${user:0:8}
  package="P$$"
  package=${package:0:7}
  printf 'pw%s\n' "${RANDOM}" > "$work/password"
  "$standin_user_tool" --home "$home" add "$user" < "$work/password" || fail "the stand-in user could not be made"
  silent_add Bt LOC=SANDBOX COL=E2ECOL "PCK=$package" SRVR=localhost
  start edit Bt
  wait_screen "$SHEET"
  keys M-3
  wait_screen "Bind Packages"
  cp "$ODBCINI" "$work/before.ini"
  keys M-b
  wait_screen "Server Logon"
  expect_screen "Log on to the server localhost"
  text "$user"
  keys Tab
  text "$(cat "$work/password")"
  keys Enter
  wait_screen_gone "Server Logon"
  keys Escape
  # The bind saved the data source first; without an edit, Esc puts it back at once.
  expect_exit 3
  cmp -s "$ODBCINI" "$work/before.ini" || fail "the cancel left the bind's save: $(cat "$ODBCINI")"
  grep -q "package=$package" "$state/packages" || fail "the catalogue has no package $package: $(cat "$state/packages" 2>/dev/null)"
  grep -q "collection=E2ECOL" "$state/packages" || fail "the package was not bound into E2ECOL"
  ;;

page_sizes)
  # The General page at 80 x 20 (it fits), the Advanced page there (it scrolls to the
  # field with the cursor, arrows mark the hidden rows), and the General page at 200 x 60
  # (the sheet 160 columns wide, centred, its description and database fields widened),
  # kept as fixtures like page_captures'.
  fixtures="$(dirname "$0")/fixtures"
  silent_add Sized "DESC=A data source on any terminal" "DB=/srv/data/a/rather/long/path/to/the/database.db"
  for size in 80x20:general 80x20:advanced 200x60:general; do
    IFS=:x read -r PANE_WIDTH PANE_HEIGHT where <<< "$size"
    export PANE_WIDTH PANE_HEIGHT
    rm -f "$work/status"
    start edit Sized
    wait_screen "Data source name:"
    if [ "$where" = advanced ]; then
      keys M-2
      wait_screen "Logon ID:"
      keys M-x  # the create table suffix, in the page's lower rows
    fi
    name="${where}_${PANE_WIDTH}x${PANE_HEIGHT}"
    if [ -n "${HYV_UPDATE_FIXTURES:-}" ]; then
      sleep 0.2  # the page drawn to its last cell
      screen > "$fixtures/sheet_$name.txt"
    else
      for _ in $(seq 200); do
        screen > "$work/$name.txt"
        cmp -s "$fixtures/sheet_$name.txt" "$work/$name.txt" && break
        sleep 0.05
      done
      diff -u "$fixtures/sheet_$name.txt" "$work/$name.txt" ||
        fail "the General page at $size no longer looks like $fixtures/sheet_$name.txt"
    fi
    keys Escape
    expect_exit 3
    tm kill-server >/dev/null 2>&1
  done
  ;;

page_captures)
  # The four pages of the real sheet at 80 x 24, kept as fixtures (e2e/fixtures/sheet_*.txt;
  # HYV_UPDATE_FIXTURES=1 writes them anew). The About page's driver file, its date and
  # size and the animation differ from machine to machine and moment to moment: they
  # are masked. No label may touch its field, no field the border of its frame.
  fixtures="$(dirname "$0")/fixtures"
  silent_add Shown "DESC=A data source shown page by page" LOC=SHOWN COL=SHOWNCOL UID=SHOWNID
  start edit Shown
  wait_screen "$SHEET"
  for page in 1:general:Data\ source\ name: 2:advanced:Logon\ ID: 3:bind:Bind\ Packages 4:about:Driver\ file:; do
    IFS=: read -r number name marker <<< "$page"
    keys "M-$number"
    wait_screen "$marker"
    capture() {
      screen | perl -CS -Mutf8 -pe 's/^(│  (?:Driver file|Date|Size): +)(.*)(│)$/$1 . ("#" x length($2)) . $3/e;
        s/[.oO]{12,}/"~" x length($&)/e' > "$work/page_$name.txt"
    }
    if [ -n "${HYV_UPDATE_FIXTURES:-}" ]; then
      sleep 0.2  # the page drawn to its last cell
      capture
      cp "$work/page_$name.txt" "$fixtures/sheet_$name.txt"
    else
      # The page may still be drawing when its marker shows: compared until it matches.
      for _ in $(seq 200); do
        capture
        cmp -s "$fixtures/sheet_$name.txt" "$work/page_$name.txt" && break
        sleep 0.05
      done
      diff -u "$fixtures/sheet_$name.txt" "$work/page_$name.txt" ||
        fail "the $name page no longer looks like $fixtures/sheet_$name.txt"
    fi
    for glued in ":[" "][" "]│" "│[" ":│" "><" ":<"; do
      ! grep -qF -- "$glued" "$work/page_$name.txt" || fail "the $name page shows \"$glued\""
    done
  done
  keys Escape
  expect_exit 3  # cancelled, nothing changed
  ;;

edit_json)
  # With --json the sheet's outcome is one object on standard output: what changed,
  # nothing when OK changed nothing, and a cancel after Apply Now as the error object
  # that says the changes stayed.
  silent_add Js DESC=before
  json() { python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))" "$work/out.json" "$1"; }
  run_edit() { tm kill-server >/dev/null 2>&1; rm -f "$work/status"; SPLIT_OUTPUT=1 start edit Js --json; wait_screen "$SHEET"; }
  run_edit
  keys M-d End
  text " typed"
  wait_screen "before typed"
  keys Enter
  expect_exit 0
  [ "$(json "d['changed'], d['action'], d['before']['Description'], d['after']['Description']")" = \
    "(True, 'configured', 'before', 'before typed')" ] || fail "edit --json said: $(cat "$work/out.json")"
  run_edit
  keys Enter
  expect_exit 0
  [ "$(json "d['changed'], d['action']")" = "(False, 'unchanged')" ] || fail "an untouched OK said: $(cat "$work/out.json")"
  run_edit
  keys M-d End
  text " applied"
  keys M-a
  wait_screen "before typed applied"
  text " not"
  keys Escape
  wait_screen "Discard the changes?"
  keys y
  expect_exit 4
  [ "$(json "d['changed'], d['error'], d['status']")" = "(True, 'cancelled_after_apply', 4)" ] ||
    fail "a cancel after Apply Now said: $(cat "$work/out.json")"
  expect_value Js Description "before typed applied"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS ($case_name)"
