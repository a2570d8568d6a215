#!/usr/bin/env bash
# Checks that shipped files carry no test hook: no ELF file exports a function that a
# header declares under HYV_TEST_HOOKS (nm -D --defined-only), and none holds the name of
# the lock-wait variable of the tests (strings).
#   check_no_test_hooks.sh [--must-find] SOURCE_DIR FILE_OR_DEB...
# A .deb is unpacked and each of its ELF files checked; a directory is checked file by
# file. Every finding is printed; the check fails when there is one. With --must-find it
# is turned round, for the test variants: each hook and the variable must be found
# somewhere, so that the check is seen to find what it looks for.
set -euo pipefail
must_find=0
if [ "${1:-}" = --must-find ]; then must_find=1; shift; fi
source_dir="$1"; shift
variable=KQUTL16_PROFILE_LOCK_WAIT_MS

# The hooks: the exported functions declared between #ifdef HYV_TEST_HOOKS and its #endif.
mapfile -t hooks < <(
  find "$source_dir/platform" "$source_dir/setup" -name '*.h' -path '*/include/*' -print0 |
    xargs -0 awk '
      FNR == 1 { depth = 0 }
      /^[ \t]*#[ \t]*if/ { if (depth > 0 || $0 ~ /^[ \t]*#[ \t]*ifdef[ \t]+HYV_TEST_HOOKS/) depth++; next }
      /^[ \t]*#[ \t]*endif/ { if (depth > 0) depth--; next }
      depth > 0 && /_API[ \t]/ && /\(/ {
        line = $0
        sub(/\(.*/, "", line)
        n = split(line, words, /[ \t*&]+/)
        print words[n]
      }' | sort -u)
if [ "${#hooks[@]}" -eq 0 ]; then
  echo "FAIL: no hook declarations found under $source_dir (is HYV_TEST_HOOKS still the macro?)" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
files=()
for input in "$@"; do
  if [[ "$input" == *.deb ]]; then
    into="$work/$(basename "$input")"
    mkdir -p "$into"
    dpkg-deb -x "$input" "$into"
    while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$into" -type f -print0)
  elif [ -d "$input" ]; then
    while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$input" -maxdepth 1 -type f -print0)
  else
    files+=("$input")
  fi
done

findings=0
elf_files=0
declare -A found=()
for f in "${files[@]}"; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elf_files=$((elf_files + 1))
  name="${f#"$work"/}"
  exported="$(nm -D --defined-only -C "$f" 2>/dev/null | awk '{ $1 = ""; $2 = ""; print }')"
  for hook in "${hooks[@]}"; do
    if grep -Eq "(^|[ :])${hook}(\(|$)" <<<"$exported"; then
      echo "$name: exports the test hook $hook"
      found[$hook]=1
      findings=$((findings + 1))
    fi
  done
  if [ "$(strings -a "$f" | grep -c "$variable" || true)" -gt 0 ]; then
    echo "$name: reads the test variable $variable"
    found[$variable]=1
    findings=$((findings + 1))
  fi
done
if [ "$elf_files" -eq 0 ]; then
  echo "FAIL: no ELF file among the inputs" >&2
  exit 2
fi

if [ "$must_find" -eq 1 ]; then
  missing=0
  for wanted in "${hooks[@]}" "$variable"; do
    if [ -z "${found[$wanted]:-}" ]; then
      echo "FAIL: $wanted was not found in the test variants" >&2
      missing=$((missing + 1))
    fi
  done
  [ "$missing" -eq 0 ] || exit 1
  echo "Each of the ${#hooks[@]} test hooks and $variable found in $elf_files files"
  exit 0
fi
if [ "$findings" -gt 0 ]; then
  echo "FAIL: $findings test hooks in $elf_files shipped files" >&2
  exit 1
fi
echo "No test hook in $elf_files shipped files (${#hooks[@]} hooks and $variable looked for)"
