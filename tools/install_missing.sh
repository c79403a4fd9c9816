#!/usr/bin/env bash
# Installs those of the Debian packages named that are not installed yet; says so on standard
# error, where all of apt's own output goes too. The project's scripts share it.
#   tools/install_missing.sh PACKAGE ...
set -euo pipefail

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing ${missing[*]}" >&2
  apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi
