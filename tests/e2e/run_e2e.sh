#!/usr/bin/env bash
# The sandbox run command in a real terminal (tmux): it opens the setup sheet of its
# sample data source, and once the sheet is closed the stand-in server's password is on
# the screen again (the sheet covered it). Its sample data sources keep the General
# page's rule: a location or a database, never both.
#
#   run_e2e.sh REPO_TOP       (the default build tree REPO_TOP/build must be built)
set -u
case_name=run_command
top=$1
source "$(dirname "$0")/../../platform/tui/tests/tmux_harness.sh"
source "$(dirname "$0")/standin_state.sh"
hold_standin_state "$top/build/lib"

tm new-session -d -x 80 -y 24 -s t env HYV_SKIP_BUILD=1 HYV_SANDBOX_PASSWORD=Pw4e2e LANG=C.UTF-8 LC_ALL= \
  bash -c "cd '$top' && scripts/run.sh; echo run-ended; exec sleep 600"
for _ in $(seq 600); do  # the run adds, prints and connects first: up to 30 s
  screen | grep -qF "HYV Data Source Setup" && break
  sleep 0.05
done
wait_screen "HYV Data Source Setup"
keys Escape
wait_screen "run-ended"
# After the sheet the password is on the screen, printed again below the sheet's run.
password_line="password (from HYV_SANDBOX_PASSWORD): Pw4e2e"
screen | sed -n '/opening the setup sheet/,$p' | grep -qF "$password_line" ||
  fail "the password is not printed again after the sheet closed"

ini="$top/build/sandbox/user-odbc.ini"
value() {
  awk -v s="[$1]" -v k="$2" '$0 == s {in_s = 1; next} /^\[/ {in_s = 0}
    in_s { i = index($0, "="); if (i && substr($0, 1, i - 1) == k) { print substr($0, i + 1); exit } }' "$ini"
}
[ -n "$(value Sample Database)" ] || fail "Sample has no Database"
[ -z "$(value Sample Location)" ] || fail "Sample gives a Location beside its Database"
[ "$(value SampleHost Location)" = SANDBOX ] || fail "SampleHost has no Location"
[ -z "$(value SampleHost Database)" ] || fail "SampleHost gives a Database beside its Location"
# The user's and the system's files are two: each sample is listed once, as a user one.
listed=$(env ODBCSYSINI="$top/build/sandbox" ODBCINI="$ini" "$top/build/bin/hyvsetup" list --all |
  awk '$1 == "Sample" || $1 == "SampleHost" {print $1, $2}' | sort | tr '\n' ' ')
[ "$listed" = "Sample user SampleHost user " ] || fail "the samples are listed as: $listed"
echo "PASS ($case_name)"
