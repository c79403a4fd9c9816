#!/usr/bin/env bash
# Checks the Debian package that tools/setup.sh package made, as CI does: what it holds, its
# Depends, lintian's verdict, and the program and manual page unpacked into a scratch root.
#   tools/check_package.sh [PACKAGE]   default: the quorvant_*.deb at the root of the clone
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls quorvant_*.deb)}
tools/install_missing.sh lintian man-db

fail() {
  echo "check_package: $*" >&2
  exit 1
}

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected="./usr/bin/quorvant
./usr/share/doc/quorvant/changelog.Debian.gz
./usr/share/doc/quorvant/copyright
./usr/share/man/man1/quorvant.1.gz"
[[ $files == "$expected" ]] || fail "the package holds other files than expected:"$'\n'"$files"

# dpkg-shlibdeps computed Depends from the libraries the program links.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libcurl4* ]] || fail "Depends is '$depends'"

# A first upload to Debian closes its intent-to-package bug; this package is not uploaded there.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

banner=$("$root/usr/bin/quorvant" -author) || fail "the installed quorvant -author failed"
[[ $banner == *软件名称：Quorvant* ]] || fail "the installed quorvant -author printed: $banner"

version=$(dpkg-deb -f "$deb" Version)
page=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/quorvant.1.gz" 2>"$root/warnings")
[[ ! -s $root/warnings ]] || fail "man warns about the manual page: $(<"$root/warnings")"
[[ $page == *"Quorvant ${version%-*}"* ]] || fail "the manual page does not show version ${version%-*}"
echo "check_package: $deb is sound (version $version, Depends: $depends)"
