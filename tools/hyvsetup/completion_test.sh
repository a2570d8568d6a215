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
complete_words $'apply' app
complete_words $'--driver' edit S --dr
complete_words $'register-driver' reg
complete_words $'Sales\nSalt\\ Lake' configure Sal
# A name with a blank is quoted: with backslashes, or within the quote begun.
complete_words $'Salt\\ Lake' edit 'Salt\ '
complete_words $'"Salt Lake"' remove '"Salt'
complete_words $'Sales\nSalt\\ Lake' export --user Sa
complete_words $'Pg' show P
complete_words $'SRVR=' add Sales SR
# Keywords in any letter case; the values of a list or a check setting.
complete_words $'PROT=\nProtocol=' add Sales prot
complete_words $'PROT=TCP/IP\nPROT=APPC' add Sales PROT=
complete_words $'PROT=APPC' configure Sales PROT=a
complete_words $'0\n1' configure Sales Trace =
complete_words $'TCP/IP' configure Sales PROT = t
complete_words '' configure Sales SRVR=
complete_words $'Database=\nDB=\nDD=\nDecimalDelimiter=\nDecimalPrecision=\nDynamicSections=\nDP=\nDS=\nDESC=\nDescription=' configure Sales D
complete_words $'--if-exists' remove Sales --if
complete_words $'--json' list --j
complete_words $'--json' add S --js
complete_words $'--check' apply state.json --ch
complete_words $'--if-missing' register-driver --if
complete_words $'--names' keywords --na
complete_words $'Sales\nSalt\\ Lake' doctor Sal
complete_words $'--fix\n--file-dsn' doctor --f
complete_words '' remove Sales S
complete_words '' test Sales S
complete_words $'SRVR=' show Sales SR
complete_words $'--json' edit Sales --js
complete_words $'--json' test Sales --js
[ "$failed" = 0 ] && echo PASS
exit "$failed"
