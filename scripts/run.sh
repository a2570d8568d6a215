#!/usr/bin/env bash
# The sandbox: a private ODBC configuration under build/sandbox with the driver
# registered (Driver= the SQLite ODBC driver, Setup= this build's setup library), a
# sample SQLite database, and the user data sources "Sample" and "SampleHost" added
# through the installer. The user's odbc.ini (user-odbc.ini) and the system's
# (odbc.ini, beside odbcinst.ini) are two files, as on a real machine, so that a
# data source is listed once and --system requests reach the other file.
#   scripts/run.sh          set up, build, add "Sample" and "SampleHost", print them,
#                           connect to "Sample" with isql, and with a terminal open the
#                           setup sheet of "Sample" in it
#   scripts/run.sh --env    print the export lines of the sandbox (eval them)
# HYV_NO_SHEET=1 skips the sheet; HYV_SKIP_BUILD=1 skips installing and building (the
# build tree is there already).
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"
sandbox="$top/build/sandbox"
driver_name="HYV ODBC Driver"

print_env() {
  echo "export ODBCSYSINI='$sandbox'"
  echo "export ODBCINI='$sandbox/user-odbc.ini'"
}
if [ "${1:-}" = "--env" ]; then print_env; exit 0; fi

if [ "${HYV_SKIP_BUILD:-}" = "" ]; then
  scripts/install-deps.sh
  scripts/build.sh default
fi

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
touch "$sandbox/odbc.ini" "$sandbox/user-odbc.ini"
if [ ! -f "$sandbox/sample.db" ]; then
  sqlite3 "$sandbox/sample.db" <<'SQL'
CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));
INSERT INTO customers (name, city) VALUES ('Ada', 'London'), ('Grace', 'Arlington'), ('Linus', 'Helsinki');
SQL
fi
eval "$(print_env)"

# The stand-in server (libmemr16xo.so, libbind16xo.so beside the setup library) keeps
# its users, package catalogue and received requests in build/lib/.hyvstandin. The
# sandbox user "sandbox" gets the password of HYV_SANDBOX_PASSWORD, or a new random one
# that is printed below. The logon dialog takes at most 8 characters.
standin_home="$top/build/lib"
if [ -n "${HYV_SANDBOX_PASSWORD:-}" ]; then
  sandbox_password="$HYV_SANDBOX_PASSWORD"
  password_origin="from HYV_SANDBOX_PASSWORD"
  if [ "${#sandbox_password}" -gt 8 ]; then
    echo "warning: HYV_SANDBOX_PASSWORD is longer than the 8 characters the logon dialog takes" >&2
  fi
else
  random_text="$(LC_ALL=C tr -dc 'A-Za-z0-9' < <(head -c 512 /dev/urandom))"
  sandbox_password="${random_text:0:8}"
  password_origin="generated"
fi
printf '%s\n' "$sandbox_password" | build/bin/hyvstandin-user --home "$standin_home" add sandbox

# A location and a database exclude each other on the General page, so the sandbox has
# two data sources: "Sample" reaches the SQLite database (Test Connect, isql), and
# "SampleHost" names a host location, where the stand-in server binds packages (its
# server is the host at its IP address, localhost).
echo "== adding the data sources 'Sample' and 'SampleHost' through the installer"
# Made anew on every run, so that a sample of an older sandbox keeps the rule too.
# An older sandbox kept them in one file for both scopes: take them out of both.
for name in Sample SampleHost; do
  build/bin/hyvsetup remove --if-exists "$name"
  build/bin/hyvsetup --system remove --if-exists "$name"
done
build/bin/hyvsetup add Sample DESC="Sample data source (sandbox)" DB="$sandbox/sample.db"
build/bin/hyvsetup add SampleHost DESC="Sample host data source (sandbox)" LOC=SANDBOX COL=SAMPLECOL
echo
echo "== their sections of $ODBCINI"
awk '/^\[Sample(Host)?\]/{p=1; print; next} /^\[/{p=0} p' "$ODBCINI"
echo
print_standin() {
  echo "== the stand-in server"
  echo "User 'sandbox', password ($password_origin): $sandbox_password"
  echo "To bind: eval \"\$(scripts/run.sh --env)\"; build/bin/hyvsetup edit SampleHost"
  echo "then, on the Bind page, press Bind Packages and log on as sandbox with that"
  echo "password. Bound packages are listed in"
  echo "  $standin_home/.hyvstandin/packages"
}
print_standin
echo
echo "== connecting with isql"
echo "SELECT id, name, city FROM customers;" | isql -v -b Sample

# With a terminal, the setup sheet of the sample data source opens in it.
if [ -t 0 ] && [ -t 1 ] && { : > /dev/tty; } 2> /dev/null && [ "${HYV_NO_SHEET:-}" = "" ]; then
  echo
  echo "== opening the setup sheet of 'Sample' (Esc cancels, F1 helps); the stand-in's"
  echo "   password is printed again when it closes"
  sleep 1
  build/bin/hyvsetup edit Sample || true
  echo
  print_standin
fi
