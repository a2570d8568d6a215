#!/usr/bin/env bash
# Checks the package's file list, modes, owners, control fields and maintainer scripts.
#   check_contents.sh PACKAGE.deb EXPECTED_FILES MODULE_DIR VERSION
set -euo pipefail
deb="$1" expected="$2" moduledir="$3" version="$4"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

listing="$(dpkg-deb -c "$deb")"

# The files with their modes, directories aside: exactly the expected ones.
actual_files="$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | sort)"
expected_files="$(grep -v '^#' "$expected" | sed "s|@MODULEDIR@|$moduledir|" | sort)"
if [ "$actual_files" != "$expected_files" ]; then
  fail "file list differs (- expected, + packaged):"
  diff <(echo "$expected_files") <(echo "$actual_files") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' >&2 || true
fi
# Everything belongs to root; directories are open to all.
while read -r mode owner _ _ _ path; do
  [ "$owner" = root/root ] || fail "owner $owner: $path"
  case "$mode" in
    d*) [ "$mode" = drwxr-xr-x ] || fail "mode $mode: $path" ;;
  esac
done <<<"$listing"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = hyvsetup ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends="$(field Depends)"
# odbcinst for the maintainer scripts, the driver manager that is loaded at run time,
# and (with versions, as dpkg-shlibdeps computes them) the libraries the binaries link.
for want in 'odbcinst' 'libodbc2' 'libodbcinst2 (>= ' 'libc6 (>= ' 'libstdc++6 (>= ' 'libncursesw6 (>= '; do
  case ", $depends," in
    *", $want"*) ;;
    *) fail "Depends lacks '$want': $depends" ;;
  esac
done

# The maintainer scripts and the checksums.
control="$(mktemp -d)"
trap 'rm -rf "$control"' EXIT
dpkg-deb -e "$deb" "$control"
for script in postinst prerm postrm; do
  [ -x "$control/$script" ] || fail "no executable $script"
  sh -n "$control/$script" || fail "$script does not parse"
done
[ -s "$control/md5sums" ] || fail "no md5sums"
# The changelog's newest entry is this version.
changelog_version="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/hyvsetup/changelog.gz |
  gzip -dc | sed -n '1s/^hyvsetup (\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$version" ] || fail "changelog's newest version is '$changelog_version'"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "$listing"
echo "package contents and control fields: ok"
