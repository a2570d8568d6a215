#!/usr/bin/env bash
# The tool carries no copy of the setup library and its process holds one: the program
# needs libhyvsetup.so (its NEEDED entry), defines none of the functions the library's
# objects define (ConfigDSN, the record, the rules), and when a request goes through the
# installer, which loads the driver's Setup library, the loader maps libhyvsetup.so
# once and the request is carried out by that one copy.
#
#   one_library_copy_test.sh NM READELF HYVSETUP SETUP_ARCHIVE SETUP_LIBRARY DRIVER_LIBRARY
set -u
nm=$1 readelf=$2 hyvsetup=$3 archive=$4 setup=$5 driver=$6
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$readelf" -d "$hyvsetup" | grep -q 'NEEDED.*\[libhyvsetup\.so\]' || fail "$hyvsetup does not need libhyvsetup.so"

# The global functions of the library's objects (mangled names), and those of the tool.
library_functions=$("$nm" --defined-only "$archive" 2> /dev/null | awk '$2 == "T" { print $3 }' | sort -u)
[ -n "$library_functions" ] || fail "no functions found in $archive"
tool_functions=$("$nm" --defined-only "$hyvsetup" | awk '$2 == "T" || $2 == "t" { print $3 }' | sort -u)
copied=$(comm -12 <(echo "$library_functions") <(echo "$tool_functions"))
[ -z "$copied" ] || fail "the tool defines functions of the setup library: $(echo "$copied" | head -5 | tr '\n' ' ')"
echo "$tool_functions" | grep -qx 'ConfigDSN' && fail "the tool defines ConfigDSN"

# One request through the real installer, with the loader's account of what it mapped.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ODBCSYSINI="$work" ODBCINI="$work/user.ini"
printf '[HYV ODBC Driver]\nDriver=%s\nSetup=%s\n' "$driver" "$setup" > "$work/odbcinst.ini"
: > "$work/odbc.ini"
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loader" "$hyvsetup" add Copies SRVR=one > "$work/out" 2>&1 ||
  fail "the add failed: $(cat "$work/out")"
grep -q '^\[Copies\]' "$work/user.ini" || fail "the add wrote no section"
maps=$(cat "$work"/loader.* | grep -c 'file=.*libhyvsetup\.so .*generating link map')
[ "$maps" = 1 ] || fail "libhyvsetup.so was mapped $maps times: $(grep -h 'libhyvsetup' "$work"/loader.* | head -5)"
grep -h 'libhyvsetup\.so' "$work"/loader.* | grep -q 'needed by .*hyvsetup' ||
  fail "libhyvsetup.so was not loaded through the tool's NEEDED entry"
[ "$failed" = 0 ] && echo "one copy of the setup library: needed by the tool, mapped once"
exit "$failed"
