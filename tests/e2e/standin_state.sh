# The stand-in server's files (users, package catalogue, received requests) under
# $1/.hyvstandin are shared by every test that binds: hold their lock for the rest of
# the flow and put the files back when it exits. Source it after tmux_harness.sh; it
# sets state (the directory).
hold_standin_state() {
  state="$1/.hyvstandin"
  mkdir -p -m 700 "$state"
  exec 9> "$state/tests.lock"
  flock 9
  for f in users packages received.log; do [ -f "$state/$f" ] && cp -p "$state/$f" "$work/saved.$f"; done
  trap restore_standin_state EXIT
}
restore_standin_state() {
  for f in users packages received.log; do
    if [ -f "$work/saved.$f" ]; then cp -p "$work/saved.$f" "$state/$f"; else rm -f "$state/$f"; fi
  done
  cleanup
}
