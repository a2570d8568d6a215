#!/usr/bin/env bash
# Silent add of one data source with all 32 settings: `hyvsetup add` (installer ->
# ConfigDSN of this library) against unixODBC's own `odbcinst -i -s -f` adding the same
# data source from a template, with odbc.ini holding 10 and 1000 other data sources.
# Needs hyperfine and a built tree (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"
settings=(DESC=Benchmark SRVR=db1 LOC=LOC1 PROT=TCP/IP UID=user QBS=8 CharSubTypeType=SBCS
  CT=SINGLE_BYTE CC=DEALLOC UBS=32 MC=10 TR=0 GE=1 GA=PUBLIC IP=localhost PORT=5179 PLU=P LLU=L
  MN=IBMRDB PCK=DEF00 COL=VELDRAMONT00 DD=PERIOD DP=15 SD=SINGLE_QUOTE IL=CURSOR_STABILITY
  RR=DEALLOCATION PO=owner DS=32 WH=0 ASCT= DB=/tmp/x.db ACT=REPLACE)
long_keys=(Description ServerName Location Protocol LogonID QueryBlockSize CharSubTypeType
  ConversationType CloseConversation UserBufferSize MaximumClients Trace GrantExecute GrantAuthid
  IpAddress TcpPort PartnerLUAlias LocalLUAlias ModeName Package Collection DecimalDelimiter
  DecimalPrecision StringDelimiter IsolationLevel ResourceRelease PackageOwner DynamicSections
  WithHold AddStringToCreateTable Database Action)
for others in 10 1000; do
  dir="$(mktemp -d /tmp/hyvcompare.XXXXXX)"
  printf '[HYV ODBC Driver]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nSetup=%s\n' \
    "${HYV_BUILD_DIR:-$top/build}/lib/libhyvsetup.so" > "$dir/odbcinst.ini"
  for ((i = 0; i < others; i++)); do
    printf '[other%d]\nDriver=HYV ODBC Driver\n' "$i"
    for ((k = 0; k < 32; k++)); do printf 'Key%d=value%d\n' "$k" "$k"; done
  done > "$dir/odbc.ini"
  {
    echo "[bench]"; echo "Driver=HYV ODBC Driver"
    for ((k = 0; k < ${#long_keys[@]}; k++)); do echo "${long_keys[$k]}=${settings[$k]#*=}"; done
  } > "$dir/template.ini"
  export ODBCSYSINI="$dir" ODBCINI="$dir/odbc.ini"
  echo "== odbc.ini with $others other data sources"
  runs=20; [ "$others" -ge 1000 ] && runs=5
  hyperfine --warmup 1 --runs "$runs" -N \
    "${HYV_BUILD_DIR:-$top/build}/bin/hyvsetup add bench ${settings[*]}" \
    "odbcinst -i -s -h -f $dir/template.ini"
  rm -rf "$dir"
done
