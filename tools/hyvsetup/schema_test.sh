#!/usr/bin/env bash
# The JSON Schema of the desired state (docs/) accepts what export prints and the forms
# the manual page shows, and refuses what apply refuses for its form.
#
#   schema_test.sh HYVSETUP SCHEMA SETUP_LIBRARY DRIVER_LIBRARY
set -u
hyvsetup=$1 schema=$2 setup=$3 driver=$4
/usr/bin/python3 -c "import jsonschema" 2> /dev/null || { echo "SKIP: python3-jsonschema is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ODBCSYSINI="$work" ODBCINI="$work/user.ini"
printf '[HYV ODBC Driver]\nDriver=%s\nSetup=%s\n' "$driver" "$setup" > "$work/odbcinst.ini"
: > "$work/odbc.ini"
"$hyvsetup" add Sales SRVR=db1 "DESC=Monthly reports" > /dev/null &&
  "$hyvsetup" --system add Shared DB=/srv/shared.db > /dev/null &&
  "$hyvsetup" export --json > "$work/export.json" || { echo "FAIL: setting up"; exit 1; }

/usr/bin/python3 - "$schema" "$work/export.json" <<'PY'
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
good = [
    json.load(open(sys.argv[2])),
    {"data_sources": [{"name": "Sales", "scope": "user", "driver": "HYV ODBC Driver", "state": "present",
                       "settings": {"SRVR": "db1", "PORT": 5179, "TR": True}}]},
    {"data_sources": [{"name": "#hash"}, {"name": "Old", "state": "absent"}]},
]
bad = [
    {"sources": []},
    {"data_sources": [{"scope": "user"}]},
    {"data_sources": [{"name": "A", "state": "gone"}]},
    {"data_sources": [{"name": "A", "settings": {"QBS": 1.5}}]},
    {"data_sources": [{"name": "a[b"}]},
    {"data_sources": [{"name": " lead"}]},
    {"data_sources": [{"name": "A", "setings": {}}]},
]
failed = False
for document in good:
    errors = [e.message for e in validator.iter_errors(document)]
    if errors:
        print("FAIL: refused", document, errors)
        failed = True
for document in bad:
    if validator.is_valid(document):
        print("FAIL: accepted", document)
        failed = True
print("FAIL" if failed else "PASS")
sys.exit(1 if failed else 0)
PY
