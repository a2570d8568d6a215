#!/usr/bin/env bash
# What a request that changes nothing costs against one that writes, as processes, with
# odbc.ini holding 10 and 1,000 other data sources of 33 entries each: `hyvsetup
# configure` with the stored value (compared, nothing written) and with a new one (the
# write through the installer and this library), and `hyvsetup apply` of the whole
# `export` (every data source compared) and of it with --check. Prints hyperfine's median
# and range. Needs hyperfine and a built tree (scripts/build.sh). HYV_BENCH_OTHERS sets
# the counts of other data sources (default "10 1000").
set -euo pipefail
cd "$(dirname "$0")/.."
build="${HYV_BUILD_DIR:-$(pwd)/build}"
hyvsetup="$build/bin/hyvsetup"

summary() {  # hyperfine JSON -> "name: median ms (min-max ms, n runs)"
  python3 - "$1" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"  {r['command'][-58:]:58s} median {r['median']*1000:8.1f} ms  range {r['min']*1000:.1f}-{r['max']*1000:.1f} ms  ({len(r['times'])} runs)")
PY
}

for others in ${HYV_BENCH_OTHERS:-10 1000}; do
  dir="$(mktemp -d /tmp/hyvunchanged.XXXXXX)"
  printf '[HYV ODBC Driver]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nSetup=%s\n' \
    "$build/lib/libhyvsetup.so" > "$dir/odbcinst.ini"
  export ODBCSYSINI="$dir" ODBCINI="$dir/odbc.ini"
  : > "$dir/odbc.ini"
  for ((i = 0; i < others; i++)); do
    printf '[other%d]\nDriver=HYV ODBC Driver\n' "$i"
    for ((k = 0; k < 32; k++)); do printf 'Key%d=value%d\n' "$k" "$k"; done
    printf '\n'
  done > "$dir/odbc.ini"
  "$hyvsetup" add target SRVR=db1 > /dev/null
  "$hyvsetup" export --json > "$dir/state.json"
  cp "$dir/odbc.ini" "$dir/base.ini"
  echo "== odbc.ini with $others other data sources ($(stat -c %s "$dir/base.ini") bytes)"
  runs=20; [ "$others" -ge 1000 ] && runs=8
  hyperfine -N --warmup 1 --runs "$runs" --prepare "cp $dir/base.ini $dir/odbc.ini" --export-json "$dir/r.json" \
    "$hyvsetup configure target SRVR=db1" \
    "$hyvsetup configure target SRVR=db2" \
    "$hyvsetup apply $dir/state.json" \
    "$hyvsetup apply $dir/state.json --check" > /dev/null
  summary "$dir/r.json"
  rm -rf "$dir"
done
