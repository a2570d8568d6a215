#!/usr/bin/env bash
# Requests as processes, with odbc.ini holding 10, 1,000 and 5,000 other data sources of
# 33 entries each: `hyvsetup add` (all 32 settings), `hyvsetup configure` (one setting)
# and `hyvsetup remove` (installer -> ConfigDSN of this library, through the profile
# store) side by side with unixODBC's own `odbcinst -i -s -f` (the same data source from
# a template) and `odbcinst -u -s -n`; and the reading commands `hyvsetup list` and
# `hyvsetup show` beside `odbcinst -q -s`. Every run starts from the same file (hyperfine
# --prepare). Prints hyperfine's median and range, then the peak memory (maximum
# resident set) of one `hyvsetup add` next to the file's size.
# Needs hyperfine and a built tree (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"
build="${HYV_BUILD_DIR:-$top/build}"
settings=(DESC=Benchmark SRVR=db1 LOC=LOC1 PROT=TCP/IP UID=user QBS=8 CharSubTypeType=SBCS
  CT=SINGLE_BYTE CC=DEALLOC UBS=32 MC=10 TR=0 GE=1 GA=PUBLIC IP=localhost PORT=5179 PLU=P LLU=L
  MN=IBMRDB PCK=DEF00 COL=VELDRAMONT00 DD=PERIOD DP=15 SD=SINGLE_QUOTE IL=CURSOR_STABILITY
  RR=DEALLOCATION PO=owner DS=32 WH=0 ASCT= DB=/tmp/x.db ACT=REPLACE)
long_keys=(Description ServerName Location Protocol LogonID QueryBlockSize CharSubTypeType
  ConversationType CloseConversation UserBufferSize MaximumClients Trace GrantExecute GrantAuthid
  IpAddress TcpPort PartnerLUAlias LocalLUAlias ModeName Package Collection DecimalDelimiter
  DecimalPrecision StringDelimiter IsolationLevel ResourceRelease PackageOwner DynamicSections
  WithHold AddStringToCreateTable Database Action)

summary() {  # hyperfine JSON -> "name: median ms (min-max ms, n runs)"
  python3 - "$1" <<'EOF'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"  {r['command'][:60]:60s} median {r['median']*1000:9.1f} ms  range {r['min']*1000:.1f}-{r['max']*1000:.1f} ms  ({len(r['times'])} runs)")
EOF
}

for others in 10 1000 5000; do
  dir="$(mktemp -d /tmp/hyvcompare.XXXXXX)"
  printf '[HYV ODBC Driver]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nSetup=%s\n' \
    "$build/lib/libhyvsetup.so" > "$dir/odbcinst.ini"
  for ((i = 0; i < others; i++)); do
    name="other$i"; [ "$i" -eq $((others / 2)) ] && name=target
    printf '[%s]\nDriver=HYV ODBC Driver\n' "$name"
    for ((k = 0; k < 32; k++)); do printf 'Key%d=value%d\n' "$k" "$k"; done
    printf '\n'
  done > "$dir/base.ini"
  {
    echo "[bench]"; echo "Driver=HYV ODBC Driver"
    for ((k = 0; k < ${#long_keys[@]}; k++)); do echo "${long_keys[$k]}=${settings[$k]#*=}"; done
  } > "$dir/template.ini"
  { echo "[target]"; echo "Driver=HYV ODBC Driver"; echo "ServerName=changed"; } > "$dir/configure.ini"
  export ODBCSYSINI="$dir" ODBCINI="$dir/odbc.ini"
  echo "== odbc.ini with $others other data sources ($(stat -c %s "$dir/base.ini") bytes)"
  runs=15; [ "$others" -ge 1000 ] && runs=5; slow_runs=$runs; [ "$others" -ge 5000 ] && slow_runs=3
  reset="cp $dir/base.ini $dir/odbc.ini"
  hyperfine -N --warmup 1 --runs "$runs" --prepare "$reset" --export-json "$dir/fast.json" \
    "$build/bin/hyvsetup add bench ${settings[*]}" \
    "$build/bin/hyvsetup configure target SRVR=changed" \
    "$build/bin/hyvsetup remove target" \
    "$build/bin/hyvsetup list" \
    "$build/bin/hyvsetup show target" >/dev/null
  hyperfine -N --runs "$slow_runs" --prepare "$reset" --export-json "$dir/slow.json" \
    "odbcinst -i -s -h -f $dir/template.ini" \
    "odbcinst -i -s -h -f $dir/configure.ini" \
    "odbcinst -u -s -h -n target" \
    "odbcinst -q -s" >/dev/null
  summary "$dir/fast.json"
  summary "$dir/slow.json"
  $reset
  peak=$( { /usr/bin/time -f %M "$build/bin/hyvsetup" add bench "${settings[@]}" >/dev/null; } 2>&1 | tail -1)
  echo "  peak memory of hyvsetup add: ${peak} KiB (file $(( $(stat -c %s "$dir/base.ini") / 1024 )) KiB)"
  rm -rf "$dir"
done
