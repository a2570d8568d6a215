#!/usr/bin/env bash
# Runs lintian on the package: no errors allowed; warnings and notes are printed.
#   run_lintian.sh PACKAGE.deb
set -uo pipefail
output="$(lintian --fail-on error --display-info --tag-display-limit 0 "$1" 2>&1)"
status=$?
grep -v 'running with root privileges' <<<"$output" || true
if [ "$status" -ne 0 ]; then
  echo "lintian reports errors (exit status $status)" >&2
  exit 1
fi
echo "lintian: no errors"
