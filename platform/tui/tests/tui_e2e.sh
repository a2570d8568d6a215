#!/usr/bin/env bash
# End-to-end flows of the terminal display: tui_demo runs in a tmux pane of its own
# (a private tmux server per run, whose only configuration is this script's: no status
# line, so the pane has the whole window), keys go in with send-keys,
# and the screen comes back with capture-pane. Every wait is bounded.
#
#   tui_e2e.sh CASE TUI_DEMO RESOURCE_FILE HELP_FILE
set -u
case_name=$1
demo=$2
resources=$3
help_file=$4

# The tmux helpers (screen, waits, keys) are shared with the product's own flows.
source "$(dirname "$0")/tmux_harness.sh"

# Starts the demo in a WIDTH x HEIGHT pane. The shell around it keeps the pane open
# after the demo ends and records how it ended and the terminal's modes afterwards; it
# traps SIGINT (a handler, not SIG_IGN, so the demo gets the default action).
start() {
  local width=$1 height=$2
  shift 2
  cat > "$work/run.sh" <<SCRIPT
trap 'echo shell-saw-interrupt' INT
"\$@"
echo "exit=\$?" > "$work/status.tmp"
stty -a > "$work/stty" 2>&1
mv "$work/status.tmp" "$work/status"
echo demo-ended
exec sleep 600
SCRIPT
  tm new-session -d -x "$width" -y "$height" -s t \
    env "${DEMO_ENV[@]}" LANG=C.UTF-8 LC_ALL= bash "$work/run.sh" \
    "$demo" --log "$work/log" --resources "$resources" --help-file "$help_file" "$@"
}
DEMO_ENV=(-u NO_COLOR)

expect_exit() {
  wait_file "$work/status"
  grep -qx "exit=$1" "$work/status" || fail "the demo ended with $(cat "$work/status"), not exit=$1"
}
expect_sane_terminal() {
  grep -Eq '(^|[ ;])icanon([ ;]|$)' "$work/stty" || fail "the terminal was left without icanon: $(cat "$work/stty")"
  grep -Eq '(^|[ ;])echo([ ;]|$)' "$work/stty" || fail "the terminal was left without echo: $(cat "$work/stty")"
  grep -Eq '(^|[ ;])icrnl([ ;]|$)' "$work/stty" || fail "the terminal was left without icrnl: $(cat "$work/stty")"
  wait_screen demo-ended
  expect_no_screen "HYV Data Source Setup"
}

SHEET="HYV Data Source Setup"

# Esc on a sheet with edits asks first; Y throws them away.
discard() {
  keys Escape
  wait_screen "Discard the changes?"
  keys y
}

case "$case_name" in
open_sheet)
  start 80 24
  wait_screen "$SHEET"
  line 1 | grep -qF "General   Advanced   Bind   About" || fail "no tab row"
  expect_screen "Data source name:   ["
  expect_screen "<<   OK   >>"
  expect_screen "< Test Connect >"
  wait_log "page 0 setactive"
  expect_no_log "page 1 init"
  keys Escape
  expect_exit 0
  expect_log "result 0"
  ;;

type_tab_pages_cancel)
  start 80 24
  wait_screen "$SHEET"
  text "abc"
  wait_screen "[abc "
  keys Tab
  text "abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij ABCDEFGHIJ"
  wait_screen "ABCDEFGHIJ ]"
  # The description box (53 cells) scrolled to keep the caret in view ...
  expect_no_screen "[abcdefghij abc"
  keys Home
  # ... and back to the start with Home.
  wait_screen "[abcdefghij abcdefghij"
  keys BTab
  text "d"
  wait_screen "[abcd "
  keys C-NPage
  wait_screen "Logon ID:"
  wait_log "page 1 setactive"
  keys C-PPage
  wait_screen "Data source name:"
  expect_screen "[abcd "
  keys M-4
  wait_screen "HYV ODBC Driver"
  wait_log "page 3 setactive"
  # Esc asks before the edits are lost; No (the default, Enter) keeps the sheet.
  keys Escape
  wait_screen "Discard the changes?"
  expect_screen "<<  No  >>"
  expect_screen "Enter No · Y or N"
  keys Enter
  wait_screen_gone "Discard the changes?"
  expect_screen "HYV ODBC Driver"
  expect_no_log "reset"
  discard
  expect_exit 0
  expect_log "page 0 reset"
  expect_log "result 0"
  expect_no_log "apply"
  ;;

ok_applies)
  start 80 24
  wait_screen "$SHEET"
  text "SALES"
  wait_screen "[SALES"
  keys Tab
  text "sales data"
  wait_screen "[sales data"
  keys Enter
  expect_exit 0
  expect_log "page 0 apply name=SALES description=sales data"
  expect_log "result 1"
  ;;

alt_keys_and_mouse)
  start 80 24
  wait_screen "$SHEET"
  keys M-d
  text "q"
  wait_screen "Description:        [q"
  # The Bind tab: " General " " Advanced " " Bind " from column 2 of the frame.
  click 25 1
  wait_screen "Package name:"
  wait_log "page 2 setactive"
  keys M-g
  wait_screen "[x] Grant execute authority"
  wait_log "page 2 click 316"
  # "Cursors with hold" at (40, 5) of the page, which starts at (2, 2).
  click 43 7
  wait_screen "[x] Cursors with hold"
  keys M-1
  wait_screen "Data source name:"
  discard
  expect_exit 0
  ;;

message_box_and_help)
  start 80 24
  wait_screen "$SHEET"
  keys M-t
  wait_screen "Connected to the data source."
  expect_screen " Test Connect "
  keys Enter
  wait_screen_gone "Connected to the data source."
  wait_log "messagebox 1"
  keys F1
  wait_screen "GENERAL PAGE"
  wait_log "page 0 help"
  # The viewer says which keys scroll, and its key table keeps its columns.
  expect_screen "PgUp PgDn Space Home End scroll"
  expect_screen "<< Close >>"
  keys End
  wait_screen "  F6, Shift+F6         next or previous page"
  expect_screen "  Ctrl+PgUp, Ctrl+PgDn previous or next page"
  keys PPage
  wait_screen "↑"
  keys Escape
  wait_screen_gone "GENERAL PAGE"
  wait_log "help-closed 1"
  keys M-2
  wait_screen "Logon ID:"
  keys M-n
  wait_screen "Use a translator for this data source?"
  expect_screen "Esc No"
  # Esc answers a Yes / No box with No.
  keys Escape
  wait_screen_gone "Use a translator"
  wait_log "messagebox 7"
  keys Escape
  expect_exit 0
  ;;

logon_password)
  # Esc is the dialog's Cancel button (which has an id of its own).
  start 80 24 --logon
  wait_screen "Server Logon"
  keys Escape
  expect_exit 0
  expect_log "result 2"
  tm kill-server
  rm -f "$work/status" "$work/log"
  start 80 24 --logon
  wait_screen "Server Logon"
  text "bob"
  wait_screen "[bob "
  keys Tab
  text "secret12345"
  wait_screen "[********  ]"
  expect_no_screen "secret"
  keys Enter
  expect_exit 0
  expect_log "logon user=bob password-length=8"
  expect_no_log "secret"
  ;;

combo_list)
  start 80 24
  wait_screen "$SHEET"
  keys Tab Tab
  sleep 0.2
  keys Space
  wait_screen "APPC"
  keys Down
  wait_log "select 304 APPC"
  keys Enter
  wait_screen "[APPC    v]"
  # Open it again and click the first entry (the list starts below the box).
  keys Space
  wait_screen "│TCP/IP"
  click 26 7
  wait_log "select 304 TCP/IP"
  wait_screen "[TCP/IP  v]"
  # Tab closes an open list and goes on; a later Esc then closes the sheet, not a list.
  keys Space
  wait_screen "│APPC"
  keys Tab
  wait_screen_gone "│APPC"
  keys Escape
  expect_exit 0
  ;;

resize)
  start 80 24
  wait_screen "$SHEET"
  text "kept"
  wait_screen "[kept"
  tm resize-window -t t -x 100 -y 30
  # Laid out again for the larger screen: as wide as it (up to 160 columns), 24 rows
  # high and centred, 3 rows down.
  for _ in $(seq 200); do
    line 3 | grep -q '^┌.*┐$' && break
    sleep 0.05
  done
  line 3 | grep -q '^┌.*┐$' || fail "the sheet was not laid out again: $(line 3)"
  expect_screen "[kept"
  discard
  expect_exit 0
  ;;

too_small)
  start 60 20
  wait_screen "Enlarge the terminal to 80×20 (now 60×20)"
  # Keys typed blind do not reach the hidden dialog ...
  text "zzz"
  sleep 0.3
  tm resize-window -t t -x 80 -y 24
  wait_screen "$SHEET"
  expect_no_screen "zzz"
  expect_no_log "change"
  text "abc"
  wait_screen "[abc"
  tm resize-window -t t -x 79 -y 24
  wait_screen "Enlarge the terminal to 80×24 (now 79×24)"
  # ... but Esc still cancels; with an edit it asks, and a question that cannot be seen
  # takes no answer: it waits for the screen to grow.
  keys Escape
  sleep 0.3
  keys y
  sleep 0.3
  expect_no_log "result"
  tm resize-window -t t -x 80 -y 24
  wait_screen "Discard the changes?"
  keys y
  expect_exit 0
  expect_log "result 0"
  ;;

ctrl_c_restores)
  start 80 24
  wait_screen "$SHEET"
  text "abc"
  wait_screen "[abc"
  keys C-c
  expect_exit 130
  expect_sane_terminal
  expect_no_log "result"
  ;;

sigterm_restores)
  start 80 24
  wait_screen "$SHEET"
  pid=$(sed -n 's/^pid //p' "$work/log")
  [ -n "$pid" ] || fail "no pid in the log"
  kill -TERM "$pid"
  expect_exit 143
  expect_sane_terminal
  ;;

no_color)
  # Colours by default (the border is cyan) ...
  start 80 24
  wait_screen "$SHEET"
  tm capture-pane -p -e -t t | grep -q $'\e\\[[0-9;]*36m' || fail "no colour without NO_COLOR"
  keys Escape
  expect_exit 0
  tm kill-server
  rm -f "$work/status" "$work/log"
  # ... and none at all with NO_COLOR, while reverse video still marks the active tab.
  DEMO_ENV=(NO_COLOR=1)
  start 80 24
  wait_screen "$SHEET"
  captured=$(tm capture-pane -p -e -t t)
  grep -q $'\e\\[[0-9;]*3[0-7]m' <<<"$captured" && fail "colours with NO_COLOR"
  grep -q $'\e\\[[0-9;]*4[0-7]m' <<<"$captured" && fail "background colours with NO_COLOR"
  grep -q $'\e\\[[0-9;]*7m' <<<"$captured" || fail "no reverse video with NO_COLOR"
  keys Escape
  expect_exit 0
  ;;

animation)
  start 80 24 --animate
  wait_screen "$SHEET"
  keys M-4
  wait_screen "* tick"
  first=$(screen | grep -o '\* tick [0-9]* \*')
  sleep 0.5
  second=$(screen | grep -o '\* tick [0-9]* \*')
  [ "$first" != "$second" ] || fail "the animation did not redraw without input ($first)"
  # Input still works while the other thread changes texts.
  keys M-1
  wait_screen "Data source name:"
  text "fast"
  wait_screen "[fast"
  discard
  expect_exit 0
  expect_log "result 0"
  ;;

utf8)
  # A control character in a value is shown as a replacement, never sent to the
  # terminal (ESC [ 2 J would clear the screen).
  start 80 24 --value $'Zürich\e[2J 日本語'
  wait_screen "[Zürich�[2J 日本語 "
  keys End
  text "東京"
  wait_screen "[Zürich�[2J 日本語東京 "
  keys BSpace
  wait_screen "[Zürich�[2J 日本語東 "
  discard
  expect_exit 0
  ;;

ctrl_z_suspends)
  # Ctrl-Z in an interactive shell: the shell gets its terminal back as it was, and
  # after fg the sheet is drawn again and takes keys.
  tm new-session -d -x 80 -y 24 -s t env -u NO_COLOR LANG=C.UTF-8 LC_ALL= PS1='PROMPT$ ' bash --norc --noprofile -i
  wait_screen 'PROMPT$'
  text "'$demo' --log '$work/log' --resources '$resources'"
  keys Enter
  wait_screen "$SHEET"
  text "abc"
  wait_screen "[abc"
  keys C-z
  wait_screen "Stopped"
  text "stty -a > '$work/stty'; echo stty-done"
  keys Enter
  wait_screen "stty-done"
  grep -Eq '(^|[ ;])icanon([ ;]|$)' "$work/stty" || fail "the shell got the terminal without icanon"
  grep -Eq '(^|[ ;])echo([ ;]|$)' "$work/stty" || fail "the shell got the terminal without echo"
  text "fg"
  keys Enter
  wait_screen "$SHEET"
  text "X"
  wait_screen "[abcX"
  discard
  wait_log "result 0"
  wait_screen_gone "$SHEET"
  ;;

editing_keys)
  # The editing keys of the terminal world reach the edit box as they are typed.
  start 80 24
  wait_screen "$SHEET"
  text "alpha beta"
  wait_screen "[alpha beta "
  keys C-w
  wait_screen "[alpha  "
  keys C-a
  text "X"
  wait_screen "[Xalpha "
  keys C-e C-Left
  text "Y"
  wait_screen "[YXalpha "
  keys C-u
  wait_screen "[Xalpha "
  keys C-k
  wait_screen "Data source name:   [          "
  discard
  expect_exit 0
  ;;

click_caret)
  # A click into an edit box puts the cursor under the click: the name box starts at
  # column 24 of the screen (page at 2, box at 22).
  start 80 24
  wait_screen "$SHEET"
  text "abcdef"
  wait_screen "[abcdef "
  keys Tab
  click 26 3
  text "X"
  wait_screen "[abXcdef "
  discard
  expect_exit 0
  ;;

paste)
  # A paste arrives as one text: one that does not fit the name box (32 bytes) is
  # refused with a beep and a note on the status line, a shorter one goes in whole.
  start 80 24
  wait_screen "$SHEET"
  tm set-buffer -b long "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
  tm paste-buffer -p -b long -t t
  wait_screen "Not pasted: the text is longer than this field takes (32 bytes)."
  expect_no_screen "ABCDEF"
  expect_no_log "change"
  tm set-buffer -b short "short name"
  tm paste-buffer -p -b short -t t
  wait_screen "[short name "
  # The next key clears the note: the key hints of the field are back.
  keys End
  wait_screen "Tab next · Enter OK · Esc cancel · F1 help"
  discard
  expect_exit 0
  ;;

ctrl_l_redraws)
  # Another program writes over the sheet; Ctrl-L draws the whole screen again.
  start 80 24
  wait_screen "$SHEET"
  tty=$(tm display-message -p -t t '#{pane_tty}')
  printf '\033[5;10HSTRAY OUTPUT OF ANOTHER PROGRAM' > "$tty"
  wait_screen "STRAY OUTPUT"
  keys C-l
  wait_screen_gone "STRAY OUTPUT"
  expect_screen "Data source name:"
  keys Escape
  expect_exit 0
  ;;

monochrome)
  # Without colour (vt100, NO_COLOR) disabled controls still look disabled: Apply Now
  # shows dots for its brackets, the grantee's field is dotted, Test Connect is a button.
  DEMO_ENV=(NO_COLOR=1 TERM=vt100)
  start 80 24
  wait_screen "$SHEET"
  expect_screen "· Apply Now ·"
  expect_screen "< Test Connect >"
  keys M-3
  wait_screen "Package name:"
  expect_screen "Grant to user:  [······························]"
  keys M-g
  wait_screen "[x] Grant execute authority"
  wait_screen_gone "[······"
  # The demo's check box reports no change to the sheet: Esc closes it at once.
  keys Escape
  expect_exit 0
  ;;

message_tab)
  # A tab in a message becomes blanks, not a replacement character.
  start 80 24 --message $'Diagnostic:\tHY000'
  wait_screen "Diagnostic:     HY000"
  expect_no_screen "�"
  keys Enter
  expect_exit 0
  ;;

message_resize)
  # A message box is laid out again when the terminal changes its size.
  start 80 24 --message "The server reported an error that takes more than one line of a message box to explain in full. END."
  wait_screen "END."
  tm resize-window -t t -x 44 -y 24
  wait_screen "in full. END."
  expect_no_screen "Enlarge the terminal"
  keys Enter
  expect_exit 0
  ;;

no_terminal)
  # Without a controlling terminal (setsid) the sheet fails at once instead of waiting.
  setsid -w "$demo" --log "$work/log" --resources "$resources" </dev/null >/dev/null 2>&1
  [ $? = 1 ] || fail "the demo did not fail without a terminal"
  expect_log "result -1"
  expect_log "unavailable: there is no terminal to show the dialog on"
  # An unknown terminal type fails the same way, and leaves the terminal alone.
  DEMO_ENV=(TERM=no-such-terminal-type)
  start 80 24
  expect_exit 1
  expect_log "unavailable: the terminal type \"no-such-terminal-type\" is not known to terminfo"
  expect_sane_terminal
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS ($case_name)"
