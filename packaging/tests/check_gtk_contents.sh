#!/usr/bin/env bash
# Checks the desktop display's package and how the main package refers to it: the
# display program and its documents only, GTK 3 and the same version of hyvsetup as
# dependencies, and hyvsetup suggesting it without depending on any toolkit.
#   check_gtk_contents.sh GTK_PACKAGE.deb MAIN_PACKAGE.deb MODULE_DIR VERSION
set -euo pipefail
deb="$1" main="$2" moduledir="$3" version="$4"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

actual="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort)"
expected="$(printf '%s\n' "-rwxr-xr-x .$moduledir/hyvsetup-gui" \
  "-rw-r--r-- ./usr/share/doc/hyvsetup-gtk/changelog.gz" "-rw-r--r-- ./usr/share/doc/hyvsetup-gtk/copyright" | sort)"
[ "$actual" = "$expected" ] || fail "file list differs: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | tr '\n' ' ')"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$deb" Package)" = hyvsetup-gtk ] || fail "Package is '$(field "$deb" Package)'"
[ "$(field "$deb" Version)" = "$version" ] || fail "Version is '$(field "$deb" Version)'"
depends="$(field "$deb" Depends)"
for want in "hyvsetup (= $version)" 'libgtk-3-0 (>= '; do
  case ", $depends," in
    *", $want"*) ;;
    *) fail "Depends lacks '$want': $depends" ;;
  esac
done
[ "$(field "$main" Suggests)" = hyvsetup-gtk ] || fail "hyvsetup suggests '$(field "$main" Suggests)'"
case "$(field "$main" Depends)" in
  *gtk*) fail "hyvsetup depends on a toolkit: $(field "$main" Depends)" ;;
esac
dpkg-deb -c "$main" | grep -q hyvsetup-gui && fail "hyvsetup holds the display program"
[ "$failures" -eq 0 ] && echo "hyvsetup-gtk: contents and fields as expected"
exit "$failures"
