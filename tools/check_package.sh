#!/usr/bin/env bash
# Checks the Debian package that tools/setup.sh package made, as CI does: what it holds, its
# Depends, lintian's verdict, and the program and manual page unpacked into a scratch root.
#   tools/check_package.sh [PACKAGE]   default: the one quorvant_*.deb at the root of the clone
set -euo pipefail
[[ $# -eq 0 ]] || deb=$(realpath "$1")
cd "$(dirname "$0")/.."
if [[ -z ${deb:-} ]]; then
  packages=(quorvant_*.deb)
  ((${#packages[@]} == 1)) || { echo "check_package: name the package: ${packages[*]}" >&2; exit 2; }
  deb=$(realpath "${packages[0]}")
fi
# python3-debian reads the copyright file as dpkg's tools do.
tools/install_missing.sh lintian man-db python3-debian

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

# A first upload to Debian closes its intent-to-package bug; this package is not uploaded there.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb"

architecture=$(dpkg-deb -f "$deb" Architecture)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

# Depends names the package of every library the program links, as dpkg-shlibdeps finds them
# in the package architecture's own library folders (a cross toolchain has copies of its own).
multiarch=$(dpkg-architecture -A "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for library in $(readelf -d "$root/usr/bin/quorvant" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  owner=$(dpkg -S "*/$multiarch/$library" | awk -F: 'NR == 1 { print $1 }') ||
    fail "no installed package has $multiarch/$library"
  grep -qx "$owner" <<<"$depended" || fail "Depends ($depends) lacks $owner, which has $library"
done

# The copyright file is machine-readable: its Files name files of this source, every licence it
# names is stated in a paragraph of its own, and no such paragraph is a mistyped Files paragraph.
/usr/bin/python3 - "$root/usr/share/doc/quorvant/copyright" <<'PYTHON' || fail "the copyright file is not sound"
import glob
import sys
from debian.copyright import Copyright
with open(sys.argv[1], encoding="utf-8") as file:
    copyright = Copyright(file, strict=True)
named = {paragraph.license.synopsis for paragraph in copyright.all_files_paragraphs()}
stated = set()
for paragraph in copyright.all_license_paragraphs():
    if not paragraph.license.text or not set(paragraph) <= {"License", "Comment"}:
        sys.exit(f"the License paragraph of {paragraph.license.synopsis} has fields {sorted(paragraph)}")
    stated.add(paragraph.license.synopsis)
if named != stated:
    sys.exit(f"licences named {sorted(named)}, stated {sorted(stated)}")
for paragraph in copyright.all_files_paragraphs():
    for pattern in paragraph.files:
        if not glob.glob(pattern):
            sys.exit(f"no file of the source matches Files: {pattern}")
PYTHON

# A package for another architecture runs under its emulator.
run_under=()
[[ $architecture == "$(dpkg --print-architecture)" ]] || run_under=(qemu-i386)
banner=$("${run_under[@]}" "$root/usr/bin/quorvant" -author) || fail "the installed quorvant -author failed"
[[ $banner == *软件名称：Quorvant* ]] || fail "the installed quorvant -author printed: $banner"

version=$(dpkg-deb -f "$deb" Version)
page=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/quorvant.1.gz" 2>"$root/warnings")
[[ ! -s $root/warnings ]] || fail "man warns about the manual page: $(<"$root/warnings")"
[[ $page == *"Quorvant ${version%-*}"* ]] || fail "the manual page does not show version ${version%-*}"
echo "check_package: $deb is sound (version $version, Depends: $depends)"
