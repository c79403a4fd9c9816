#!/usr/bin/env bash
# Builds the whole project as the OpenBSD platform would, and runs every test: LibreSSL 4.2.1 and
# curl 8.17.0 built from their sources into build/third_party, GoogleTest for libc++, then the
# libressl preset (clang 16, libc++) against them. Checks first that neither the program nor a
# test loads the system's OpenSSL or libcurl.
#   tools/third_party.sh
# QUORVANT_THIRD_PARTY names the folder holding the two tarballs (default ../shared/third_party
# beside the clone); their SHA-256 is pinned here, so tarballs downloaded anywhere are checked the
# same way. Without the folder the script says so and exits 0, but fails when CI is true.
set -euo pipefail
cd "$(dirname "$0")/.."

sources=${QUORVANT_THIRD_PARTY:-../shared/third_party}
declare -A pinned=(
  [libressl-4.2.1.tar.gz]=ed94f028e0061ef75efd256c66425a48791dee3bfe4340d060ac70b91cad5ebf
  [curl-8.17.0.tar.gz]=4b1fa3a3e26ee43eba78cca2004b0d5ad9dc665d638491645aeefb7574166a76
)
for tarball in "${!pinned[@]}"; do
  if [[ ! -f $sources/$tarball ]]; then
    echo "third_party: $sources/$tarball is missing (set QUORVANT_THIRD_PARTY to its folder)" >&2
    [[ ${CI:-} == true ]] && exit 1
    echo "third_party: the LibreSSL build is skipped" >&2
    exit 0
  fi
  if ! echo "${pinned[$tarball]}  $sources/$tarball" | sha256sum --check --quiet --strict; then
    echo "third_party: $sources/$tarball does not have the pinned SHA-256" >&2
    exit 1
  fi
done

# The platform's compiler is clang with libc++; both libraries are C and built with it too.
tools/install_missing.sh clang-16 libc++-16-dev libc++abi-16-dev cmake ninja-build libgtest-dev \
  zlib1g-dev
export CC=clang-16 CXX=clang++-16

prefix=$PWD/build/third_party
work=build/third_party-build
if [[ ! -f $prefix/lib/libcurl.so ]]; then
  rm -rf "$work" && mkdir -p "$work"
  tar -xzf "$sources/libressl-4.2.1.tar.gz" -C "$work"
  tar -xzf "$sources/curl-8.17.0.tar.gz" -C "$work"
  cmake -S "$work/libressl-4.2.1" -B "$work/libressl" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DOPENSSLDIR="$prefix/etc/ssl" -DBUILD_SHARED_LIBS=ON \
    -DLIBRESSL_TESTS=OFF -DLIBRESSL_APPS=OFF >&2
  cmake --build "$work/libressl" --target install >&2
  # HTTP over TLS and gzip are all the program asks of libcurl.
  cmake -S "$work/curl-8.17.0" -B "$work/curl" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DOPENSSL_ROOT_DIR="$prefix" \
    -DCMAKE_INSTALL_RPATH="$prefix/lib" -DCURL_USE_OPENSSL=ON -DHTTP_ONLY=ON -DCURL_ZLIB=ON \
    -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DBUILD_TESTING=OFF -DBUILD_LIBCURL_DOCS=OFF \
    -DBUILD_MISC_DOCS=OFF -DENABLE_CURL_MANUAL=OFF -DBUILD_CURL_EXE=OFF >&2
  cmake --build "$work/curl" --target install >&2
  rm -rf "$work"
fi

# GoogleTest's package is built for libstdc++: build it for libc++ from the source it ships.
googletest=build/googletest-libcxx
if [[ ! -d $googletest/lib ]]; then
  cmake -S /usr/src/googletest -B build/googletest-libcxx-build -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
    -DCMAKE_INSTALL_PREFIX="$PWD/$googletest" -DCMAKE_INSTALL_LIBDIR=lib >&2
  cmake --build build/googletest-libcxx-build --target install >&2
fi

QUORVANT_PRESET=libressl tools/setup.sh

# Every program the build made, the tests among them, must load the libraries built above only.
mapfile -t programs < <(find build/libressl -type f -executable -not -path '*/CMakeFiles/*' \
  -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
for program in "${programs[@]}"; do
  loaded=$(ldd "$program")
  if grep -E '^\s*(libssl\.so\.3|libcrypto\.so\.3|libcurl\.so\.4) => /(usr/)?lib/' <<<"$loaded"; then
    echo "third_party: $program loads a system library above" >&2
    exit 1
  fi
done
if ! ldd build/libressl/frontend/quorvant | grep -q "libcurl\.so\.4 => $prefix/lib/"; then
  echo "third_party: the program does not load the libcurl of $prefix" >&2
  exit 1
fi
echo "third_party: ${#programs[@]} programs load LibreSSL and curl from $prefix only" >&2

ctest --preset libressl
