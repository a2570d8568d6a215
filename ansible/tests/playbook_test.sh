#!/usr/bin/env bash
# Runs ansible-playbook with the built collection against several hosts of this machine
# (connection local, each with its own ODBC configuration through the environment):
# the first run changes every host, the second none; a --check --diff run shows the
# change and writes nothing; a bad value fails every host with hyvsetup's message and
# writes nothing.
#
#   playbook_test.sh COLLECTION_DIR HYVSETUP SETUP_LIBRARY DRIVER_LIBRARY WORK_DIR
set -euo pipefail
for tool in ansible-playbook ansible-galaxy ansible-test; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (ansible-core)"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
collection=$(cd "$1" && pwd)
hyvsetup=$2 setup=$3 driver=$4 work=$5
hosts=(alpha beta gamma)
rm -rf "$work"
mkdir -p "$work/collections"
export ANSIBLE_COLLECTIONS_PATH="$work/collections" ANSIBLE_NOCOLOR=1
ansible-galaxy collection build --output-path "$work" "$collection" > /dev/null
ansible-galaxy collection install -p "$work/collections" "$work/hyv-odbc-0.1.0.tar.gz" > /dev/null
export ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TEMP="$work/tmp"

{
  echo "[clients]"
  for h in "${hosts[@]}"; do
    mkdir -p "$work/$h"
    printf '[HYV ODBC Driver]\nDriver=%s\nSetup=%s\n' "$driver" "$setup" > "$work/$h/odbcinst.ini"
    # Each host starts with a data source that the playbook removes, and a comment.
    # The user's file (ODBCINI) and the system's (odbc.ini of ODBCSYSINI) differ.
    printf '# kept by every run\n[Old]\nDriver=HYV ODBC Driver\n' > "$work/$h/user.ini"
    : > "$work/$h/odbc.ini"
    # gamma finds hyvsetup on PATH; the others are told where it is.
    tool=""; [ "$h" != gamma ] && tool="hyvsetup=$hyvsetup"
    echo "$h ansible_connection=local ansible_python_interpreter=/usr/bin/python3 odbc_dir=$work/$h $tool"
  done
  echo "[clients:vars]"
  echo "tool_dir=$(dirname "$hyvsetup")"
} > "$work/inventory"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# run NAME ARGS...: runs the playbook, its output in $work/NAME.out.
run() {
  local name=$1
  shift
  ansible-playbook -i "$work/inventory" "$here/playbook/site.yml" "$@" > "$work/$name.out" 2>&1 || true
}
# stats RUN FIELD: FIELD (changed, failed) of each host in the run's recap, "host=N" per line.
stats() {
  for h in "${hosts[@]}"; do
    local count
    count=$(grep -E "^$h +: " "$work/$1.out" | grep -oE "$2=[0-9]+" | cut -d= -f2)
    echo "$h=${count:-none}"
  done
}
# The files of every host, for "nothing was written".
snapshot() { for h in "${hosts[@]}"; do stat -c '%n %i %Y' "$work/$h"/*.ini; md5sum "$work/$h"/*.ini; done; }

run first
for line in $(stats first changed); do [[ "$line" == *=3 ]] || fail "first run: $line changes (3 expected)"; done
for line in $(stats first failed); do [[ "$line" == *=0 ]] || fail "first run: $line failures"; done
for h in "${hosts[@]}"; do
  grep -qx "IpAddress=db1.$h.example.com" "$work/$h/user.ini" || fail "$h: the user's data source"
  grep -qx "QueryBlockSize=16" "$work/$h/odbc.ini" || fail "$h: the system data source"
  grep -q "^\[Old\]" "$work/$h/user.ini" && fail "$h: Old is still there"
  grep -qx "# kept by every run" "$work/$h/user.ini" || fail "$h: the comment was lost"
done

before=$(snapshot)
run second
for line in $(stats second changed); do [[ "$line" == *=0 ]] || fail "second run: $line changes"; done
[ "$(snapshot)" = "$before" ] || fail "the second run wrote a file"

run check --check --diff -e port=6000
for line in $(stats check changed); do [[ "$line" == *=1 ]] || fail "check run: $line changes (1 expected)"; done
for h in "${hosts[@]}"; do
  grep -q -- "--- before: $work/$h/user.ini \[Reports\]" "$work/check.out" || fail "check run: no diff for $h"
done
[ "$(grep -c -- '^-TcpPort=5179$' "$work/check.out")" = 3 ] || fail "check run: the diff does not show the old port"
[ "$(grep -c -- '^+TcpPort=6000$' "$work/check.out")" = 3 ] || fail "check run: the diff does not show the new port"
[ "$(snapshot)" = "$before" ] || fail "the check run wrote a file"

run bad -e port=99999
for line in $(stats bad failed); do [[ "$line" == *=1 ]] || fail "bad value: $line failures (1 expected)"; done
[ "$(grep -c "fatal: .*TcpPort: '99999' is not a number from 1 to 65535" "$work/bad.out")" = 3 ] ||
  fail "bad value: not hyvsetup's message for every host"
[ "$(snapshot)" = "$before" ] || fail "the bad value wrote a file"

if [ "$failed" = 0 ]; then echo PASS; else echo "reports in $work"; fi
exit "$failed"
