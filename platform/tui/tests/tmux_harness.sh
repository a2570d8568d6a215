# Helpers for end-to-end flows in tmux: a private tmux server per run (its only
# configuration: no status line, so the pane is the whole window), keys in with
# send-keys, the screen back with capture-pane, every wait bounded (10 s).
# Source it after setting case_name; it sets work (a temporary folder, removed at exit)
# and socket. The flow's program runs in the session "t". When "$work/log" exists, a
# failure prints it too.
work=$(mktemp -d)
socket="hyvtui-$$-$case_name"
printf 'set -g status off\n' > "$work/tmux.conf"
tm() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- screen:"
  tm capture-pane -p -t t 2>/dev/null
  echo "--- log:"
  cat "$work/log" 2>/dev/null
  exit 1
}
screen() { tm capture-pane -p -t t; }
line() { screen | sed -n "$(($1 + 1))p"; }  # row N (0-based) of the screen

# Waits up to 10 s until the screen shows (or no longer shows) a text.
wait_screen() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed: $1"
}
wait_screen_gone() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "the screen kept showing: $1"
}
wait_log() {
  for _ in $(seq 200); do
    grep -qF -- "$1" "$work/log" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "the log never had: $1"
}
wait_file() {
  for _ in $(seq 200); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "the program did not end"
}
# Waits up to 10 s until the program in the pane has read every key sent to it (the
# terminal's input queue is empty), for keys whose effect cannot be seen.
wait_input_read() {
  local tty
  tty=$(tm display -p -t t '#{pane_tty}')
  for _ in $(seq 200); do
    python3 - "$tty" <<'PY' && return 0
import array, fcntl, os, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
unread = array.array("i", [0])
fcntl.ioctl(fd, termios.FIONREAD, unread)
sys.exit(0 if unread[0] == 0 else 1)
PY
    sleep 0.05
  done
  fail "the program did not read its input"
}
expect_screen() { screen | grep -qF -- "$1" || fail "the screen does not show: $1"; }
expect_no_screen() { ! screen | grep -qF -- "$1" || fail "the screen shows: $1"; }
expect_log() { grep -qF -- "$1" "$work/log" || fail "the log does not have: $1"; }
expect_no_log() { ! grep -qF -- "$1" "$work/log" || fail "the log has: $1"; }
keys() { tm send-keys -t t "$@"; }
text() { tm send-keys -t t -l -- "$1"; }
# A click of the first mouse button at screen cell (x, y), as an xterm reports it.
click() {
  tm send-keys -t t -H 1b 5b 4d 20 "$(printf '%x' $((33 + $1)))" "$(printf '%x' $((33 + $2)))"
  tm send-keys -t t -H 1b 5b 4d 23 "$(printf '%x' $((33 + $1)))" "$(printf '%x' $((33 + $2)))"
}

