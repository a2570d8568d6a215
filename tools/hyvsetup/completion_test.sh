#!/usr/bin/env bash
# Completes as a person at the prompt would, with the built hyvsetup answering the
# completion's queries: commands, options, data-source names and keywords.
#
#   completion_test.sh HYVSETUP COMPLETION_SCRIPT
set -u
hyvsetup=$1
completion=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ODBCSYSINI="$work" ODBCINI="$work/odbc.ini"
: > "$work/odbcinst.ini"
printf '[Sales]\nDriver=HYV ODBC Driver\n\n[Salt Lake]\nDriver=HYV ODBC Driver\n\n[Pg]\nDriver=x\n' > "$ODBCINI"

source "$completion"
failed=0
# complete_words EXPECTED WORDS...: completes the last of WORDS; EXPECTED lists the
# candidates, one per line.
complete_words() {
  local expected=$1
  shift
  COMP_WORDS=("$hyvsetup" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _hyvsetup
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  if [ "$got" != "$(printf '%s\n' "$expected" | sort)" ]; then
    echo "FAIL: hyvsetup $* -> '$got', expected '$expected'"
    failed=1
  fi
}
complete_words $'configure' con
complete_words $'--driver' edit S --dr
complete_words $'register-driver' reg
complete_words $'Sales\nSalt Lake' configure Sal
complete_words $'Pg' show P
complete_words $'SRVR=' add Sales SR
complete_words $'Database=\nDB=\nDD=\nDecimalDelimiter=\nDecimalPrecision=\nDynamicSections=\nDP=\nDS=\nDESC=\nDescription=' configure Sales D
complete_words $'--if-exists' remove Sales --if
complete_words $'--json' list --j
complete_words $'Sales\nSalt Lake' doctor Sal
complete_words $'--fix\n--file-dsn' doctor --f
complete_words '' remove Sales x
[ "$failed" = 0 ] && echo PASS
exit "$failed"
