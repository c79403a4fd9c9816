#!/usr/bin/env bash
# Builds and tests the project on another Debian release, as a new user there would: in a minimal
# system of that release made from Debian's registry, the README's test command with compiler
# warnings treated as errors; then the package that this machine built, installed into a fresh
# copy of the system, run and removed again.
#   tools/debian_release.sh SUITE [PACKAGE]   SUITE: trixie (Debian 13), or testing
# The system is made once with debootstrap and kept as build/debian-SUITE.tar; each use unpacks a
# fresh copy of it. It takes from this machine what apt, npm and the trust store need to reach the
# registries. The tests run in a network of their own with its loopback up, so that their port
# and their /tmp cannot meet this machine's.
set -euo pipefail
[[ $# -ge 2 ]] && deb=$(realpath "$2")
cd "$(dirname "$0")/.."
suite=${1:?"usage: tools/debian_release.sh SUITE [PACKAGE]"}
tools/install_missing.sh debootstrap iproute2

# The registry as this machine's own apt reaches it.
sources=/etc/apt/sources.list.d/debian.sources
mirror=$(awk '$1 == "URIs:" && $2 !~ /security/ { print $2; exit }' "$sources" 2>/dev/null)
security=$(awk '$1 == "URIs:" && $2 ~ /security/ { print $2; exit }' "$sources" 2>/dev/null)
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

work=$PWD/build/debian-$suite
tarball=$work.tar
trap 'rm -rf "$work"' EXIT

# in_root ROOT NETWORK COMMAND ...: COMMAND in the system at ROOT, with /proc, /dev, /sys and a
# /tmp of its own mounted in a mount namespace that ends with it, and with NETWORK "own" in a
# network of its own with only its loopback, up.
in_root() {
  local root=$1 network=$2
  shift 2
  local options=(-m --propagation private)
  [[ $network == own ]] && options+=(-n)
  unshare "${options[@]}" sh -ec '
    root=$1 network=$2
    shift 2
    if [ "$network" = own ]; then ip link set lo up; fi
    # The root a mount of its own, so that namespaces made inside can make its mounts private.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs tmpfs "$root/tmp"
    exec chroot "$root" env HOME=/root LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' \
    sh "$root" "$network" "$@"
}

# The system, made once: debootstrap knows a release to come by the script of the unstable one.
if [[ ! -f $tarball ]]; then
  script=/usr/share/debootstrap/scripts/$suite
  [[ -e $script ]] || script=/usr/share/debootstrap/scripts/sid
  rm -rf "$work"
  debootstrap --variant=minbase --include=ca-certificates "$suite" "$work" "$mirror" "$script" >&2
  # Its sources: the release with its updates and security fixes; a release to come has no
  # updates, and its index may be older than apt allows by default.
  suites="$suite $suite-updates"
  if [[ $suite == testing || $suite == forky ]]; then
    suites=$suite
    echo 'Acquire::Check-Valid-Until "false";' >"$work/etc/apt/apt.conf.d/90quorvant-testing"
  fi
  printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n\n' \
    "$mirror" "$suites" /usr/share/keyrings/debian-archive-keyring.gpg \
    "$security" "$suite-security" /usr/share/keyrings/debian-archive-keyring.gpg \
    >"$work/etc/apt/sources.list.d/debian.sources"
  rm -f "$work/etc/apt/sources.list"
  # What this machine's apt, npm and trust store need to reach the registries.
  cp /etc/resolv.conf "$work/etc/"
  for folder in apt.conf.d auth.conf.d; do
    [[ ! -d /etc/apt/$folder ]] || cp -a "/etc/apt/$folder/." "$work/etc/apt/$folder/"
  done
  [[ ! -d /usr/local/share/ca-certificates ]] ||
    cp -a /usr/local/share/ca-certificates/. "$work/usr/local/share/ca-certificates/"
  [[ ! -f $HOME/.npmrc ]] || cp "$HOME/.npmrc" "$work/root/.npmrc"
  if command -v npm >/dev/null; then
    global=$(npm config get globalconfig)
    [[ ! -f $global ]] || cp "$global" "$work/etc/npmrc"
  fi
  in_root "$work" host update-ca-certificates >&2
  tar -C "$work" -cf "$tarball" .
  rm -rf "$work"
fi

unpack() {
  rm -rf "$work"
  mkdir -p "$work"
  tar -C "$work" -xf "$tarball"
}

# The README's test command: what it installs and builds with the registries in reach, then the
# same command again, which finds it all there and runs every test, in a network of its own.
unpack
mkdir "$work/quorvant"
git ls-files -z --cached --others --exclude-standard |
  tar --null -T - -cf - | tar -C "$work/quorvant" -xf -
test_command=(sh -c 'cd /quorvant && QUORVANT_CMAKE_ARGS=-DQUORVANT_WERROR=ON tools/setup.sh "$@"' sh)
in_root "$work" host "${test_command[@]}" >&2
in_root "$work" own "${test_command[@]}" test

# The package, into a fresh system: installed with what it depends on, run, and removed.
if [[ -n ${deb:-} ]]; then
  unpack
  cp "$deb" "$work/root/"
  version=$(dpkg-deb -f "$deb" Version)
  in_root "$work" host sh -ec '
    version=$1
    deb=/root/$2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "$deb" man-db
    quorvant -author | grep -q "软件名称：Quorvant"
    MANWIDTH=80 man quorvant | grep -q "Quorvant ${version%-*}"
    apt-get remove -y -q quorvant
    for file in /usr/bin/quorvant /usr/share/man/man1/quorvant.1.gz /usr/share/doc/quorvant; do
      if [ -e "$file" ]; then echo "debian_release: the package left $file behind" >&2; exit 1; fi
    done' sh "$version" "$(basename "$deb")" >&2
  echo "debian_release: $(basename "$deb") installs, runs and is removed on $suite"
fi
