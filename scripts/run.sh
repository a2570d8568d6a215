#!/usr/bin/env bash
# The sandbox: a private ODBC configuration under build/sandbox with the driver
# registered (Driver= the SQLite ODBC driver, Setup= this build's setup library), a
# sample SQLite database, and the data source "Sample" added through the installer.
#   scripts/run.sh          set up, build, add "Sample", print it, connect with isql
#   scripts/run.sh --env    print the export lines of the sandbox (eval them)
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"
sandbox="$top/build/sandbox"
driver_name="HYV ODBC Driver"

print_env() {
  echo "export ODBCSYSINI='$sandbox'"
  echo "export ODBCINI='$sandbox/odbc.ini'"
}
if [ "${1:-}" = "--env" ]; then print_env; exit 0; fi

scripts/install-deps.sh
scripts/build.sh default

sqlite_driver=""
for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so; do
  if [ -f "$candidate" ]; then sqlite_driver="$candidate"; break; fi
done
if [ -z "$sqlite_driver" ]; then echo "the SQLite ODBC driver (libsqliteodbc) is missing" >&2; exit 1; fi

mkdir -p "$sandbox"
cat > "$sandbox/odbcinst.ini" <<INI
[$driver_name]
Description=HYV ODBC driver (sandbox: SQLite stands in for the server)
Driver=$sqlite_driver
Setup=$top/build/lib/libhyvsetup.so
INI
touch "$sandbox/odbc.ini"
if [ ! -f "$sandbox/sample.db" ]; then
  sqlite3 "$sandbox/sample.db" <<'SQL'
CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));
INSERT INTO customers (name, city) VALUES ('Ada', 'London'), ('Grace', 'Arlington'), ('Linus', 'Helsinki');
SQL
fi
eval "$(print_env)"

echo "== adding the data source 'Sample' through the installer"
build/bin/hyvsetup add Sample DESC="Sample data source (sandbox)" DB="$sandbox/sample.db" SRVR=localhost
echo
echo "== its section of $ODBCINI"
awk '/^\[Sample\]/{p=1; print; next} /^\[/{p=0} p' "$ODBCINI"
echo
echo "== connecting with isql"
echo "SELECT id, name, city FROM customers;" | isql -v -b Sample
