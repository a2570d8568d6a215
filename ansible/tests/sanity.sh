#!/usr/bin/env bash
# The collection's sanity checks, offline: ansible-test sanity (--local) for every test
# that runs without a download, then the same checkers that the others run, taken from
# ansible-test and Debian's packages (ansible-test would install them from PyPI into
# virtual environments, which cannot be had here), and the collection's build.
#
#   sanity.sh COLLECTION_DIR WORK_DIR
set -euo pipefail
for tool in ansible-playbook ansible-galaxy ansible-test; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (ansible-core)"; exit 77; }
done
collection=$(cd "$1" && pwd)
work=$2
python=/usr/bin/python3  # Debian's, which has ansible-core and the checkers
checks=/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity
export ANSIBLE_COLLECTIONS_PATH
ANSIBLE_COLLECTIONS_PATH=$(cd "$collection/../../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$collection"
trap 'rm -rf "$collection/tests/output"; rmdir "$collection/tests" 2>/dev/null || true' EXIT

# ansible-test's own tests; these need a virtual environment filled from PyPI (each is
# run below with the same checker from ansible-test and Debian's packages):
needs_pypi=(ansible-doc import pep8 pylint runtime-metadata validate-modules yamllint)
skips=()
for t in "${needs_pypi[@]}"; do skips+=(--skip-test "$t"); done
echo "== ansible-test sanity --local (skipped, they install from PyPI: ${needs_pypi[*]})"
ansible-test sanity --local --python-interpreter "$python" "${skips[@]}"

echo "== the skipped ones' checkers, run offline"
module=plugins/modules/dsn.py
"$python" "$checks/validate-modules/validate.py" --arg-spec --collection ansible_collections/hyv/odbc \
  --collection-version 0.1.0 "$module"
"$python" -m pycodestyle --max-line-length 160 --ignore "$(paste -sd, "$checks/pep8/current-ignore.txt")" "$module"
"$python" -m pylint --rcfile "$checks/pylint/config/collection.cfg" --score n "$module"
yamllint -c "$checks/yamllint/config/default.yml" galaxy.yml meta/runtime.yml
# runtime-metadata: the schema of meta/runtime.yml; it prints each problem and exits 0.
problems=$("$python" "$checks/code-smell/runtime-metadata.py" meta/runtime.yml)
[ -z "$problems" ] || { echo "$problems"; exit 1; }
ansible-doc hyv.odbc.dsn > "$work/ansible-doc.txt"
grep -q "hyvsetup apply" "$work/ansible-doc.txt"
PYTHONPATH="$ANSIBLE_COLLECTIONS_PATH" "$python" -c "import ansible_collections.hyv.odbc.plugins.modules.dsn"

echo "== ansible-galaxy collection build"
ansible-galaxy collection build --output-path "$work" "$collection" > /dev/null
tar -tzf "$work/hyv-odbc-0.1.0.tar.gz" | grep -qx "plugins/modules/dsn.py"
if tar -tzf "$work/hyv-odbc-0.1.0.tar.gz" | grep -q "^tests/output"; then
  echo "the built collection holds ansible-test's output"; exit 1
fi
echo PASS
