#!/usr/bin/env bash
# Sets up a Debian 12 or 13 machine for Quorvant, builds what is asked for, and runs it:
#   tools/setup.sh run ARGS  install what the program needs, build it alone, run it with ARGS; when
#                            it could not reach the bank, say so after its error line
#   tools/setup.sh demo      the same packages; build the stand-in bank and the program that asks
#                            it (tools/demo.sh runs them)
#   tools/setup.sh test      install what the tests need too, build everything, run every test
#   tools/setup.sh           the same as test, without running the tests (tools/lint.sh needs it)
#   tools/setup.sh bench     the same, with the benchmarks built as well
#   tools/setup.sh package   build the program for release with Debian's build flags, and its
#                            Debian package quorvant_VERSION_ARCH.deb at the root of the clone
#                            (another ARCH's package there is kept)
# Set QUORVANT_TARGET=i386 to cross-build for 32-bit x86 (the tests and the build's own tools
# then run under qemu-i386; package makes quorvant_VERSION_i386.deb), QUORVANT_PRESET to build
# another preset (debug, asan; package always builds release), QUORVANT_CMAKE_ARGS to add settings.
set -euo pipefail
cd "$(dirname "$0")/.."

command=${1:-}
case "$command" in
  run | demo | test | bench | package | "") ;;
  *) echo "setup: unknown command $command (run, demo, test, bench or package)" >&2; exit 2 ;;
esac
target=${QUORVANT_TARGET:-}
case "$target" in
  "" | i386) ;;
  *) echo "setup: unknown target $target (i386, or none for this machine's own)" >&2; exit 2 ;;
esac

# run, demo and package build neither the tests nor anything that they need.
tests=true
case "$command" in run | demo | package) tests=false ;; esac

packages=(
  g++ cmake ninja-build pkg-config                # toolchain
  libcurl4-openssl-dev libssl-dev rapidjson-dev   # the program's libraries
  zlib1g-dev                                      # gzip answers
)
if [[ $command == package ]]; then
  packages+=(dpkg-dev file)                       # build flags, Depends from the libraries
elif [[ $tests == true ]]; then
  packages+=(openssl libgtest-dev libgmock-dev)   # test certificates, the test framework
  packages+=(tzdata)                              # a zone far from UTC for the sweep
  # The Unicode data check runs on Node.js; a machine may already have it from elsewhere.
  command -v npm >/dev/null || packages+=(nodejs npm)
fi
if [[ $command == bench ]]; then
  # The framework, and references to measure: utf8proc for widths, simdjson for decoding.
  packages+=(libbenchmark-dev libutf8proc-dev libsimdjson-dev)
fi

if [[ $target == i386 ]]; then
  # The cross compiler, the emulator, and the i386 builds of the libraries beside the host's.
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  # libstdc++6:i386 too: without it the package's Depends would name the 32-bit libstdc++ of an
  # amd64 package (lib32stdc++6, which clang's sanitizer runtimes bring) in its place.
  packages+=(g++-i686-linux-gnu qemu-user libcurl4-openssl-dev:i386 libssl-dev:i386
    zlib1g-dev:i386 libstdc++6:i386)
fi

tools/install_missing.sh "${packages[@]}"

# GoogleTest has no i386 package to link: build it from the source that libgtest-dev ships.
googletest=build/googletest-i386
if [[ $target == i386 && $tests == true && ! -d $googletest/lib ]]; then
  cmake -S /usr/src/googletest -B build/googletest-i386-build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/i686-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PWD/$googletest" -DCMAKE_INSTALL_LIBDIR=lib >&2
  cmake --build build/googletest-i386-build --target install >&2
fi

# The Unicode data that the width tables are checked against (pinned in package-lock.json).
if [[ $tests == true && ! -d tools/unicode/node_modules ]]; then
  (cd tools/unicode && npm ci --no-audit --no-fund) >&2
fi

# What the set-up and the build say goes to standard error, so that standard output of "run"
# holds the program's output alone. For run and demo it says only what may need a look: CMake's
# warnings and errors (its reports go to standard output), and the compilers' words with ninja's
# last status line on a terminal, where ninja rewrites that one line.
preset=${QUORVANT_PRESET:-${target:-default}}
exec 3>&2  # CMake's reports
build_options=()
case "$command" in
  run | demo)
    settings=(-DQUORVANT_TESTS=OFF -DQUORVANT_BENCHMARKS=OFF)
    exec 3>/dev/null
    [[ -t 2 ]] || build_options=(-- --quiet) ;;
  package)
    # The program alone, with the flags Debian builds its packages with (every hardening on), its
    # files dated by the last commit so that the same commit makes the same package.
    preset=release${target:+-$target}
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    # Debian's flags, and dpkg-shlibdeps, for the architecture the package is for.
    if [[ -n $target ]]; then export DEB_HOST_ARCH=$target; fi
    SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    export SOURCE_DATE_EPOCH
    settings=(
      "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
      "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)") ;;
  bench) settings=(-DQUORVANT_TESTS=ON -DQUORVANT_BENCHMARKS=ON) ;;
  *) settings=(-DQUORVANT_TESTS=ON) ;;
esac
cmake --preset "$preset" "${settings[@]}" ${QUORVANT_CMAKE_ARGS:-} >&3
case "$command" in
  run) targets=(--target quorvant) ;;
  demo) targets=(--target fake_bank quorvant_loopback) ;;
  *) targets=() ;;
esac
cmake --build --preset "$preset" "${targets[@]}" "${build_options[@]}" >&2

# run_and_explain BUILD PROGRAM ARGS: runs the program, its output and status unchanged. When its
# error line says that the request to the bank's interface failed before any answer came (the
# bank's name did not resolve, or no connection was made), one line after it tells that the build
# is fine. The line is read from the program's own frame and libcurl's words that open it: the
# bank's own words (an answer's body, a redirect's address) come only after other words or in
# place of the interface's address, so nothing the bank sends can make the line read so.
run_and_explain() {
  local build=$1
  shift
  local status=0
  errors=$(mktemp)
  trap 'rm -f "$errors"' EXIT
  # Standard error goes through tee, standard output straight to the caller.
  exec 4>&1
  if ! "$@" 2>&1 >&4 4>&- | tee "$errors" >&2 4>&-; then status=${PIPESTATUS[0]}; fi
  exec 4>&-
  if ((status == 1)) && bank_out_of_reach "$build" "$errors"; then
    echo "setup: quorvant is built, but this machine could not reach the bank;" \
      "tools/demo.sh shows it against a stand-in" >&2
  fi
  return "$status"
}

# bank_out_of_reach BUILD FILE: whether FILE holds only the program's error line for a request to
# the interface that BUILD asks which failed before an answer came, in libcurl's words.
bank_out_of_reach() {
  local api_host line
  api_host=$(sed -n 's/^QUORVANT_API_HOST:STRING=//p' "$1/CMakeCache.txt")
  [[ $(wc -l <"$2") == 1 ]] || return 1
  IFS= read -r line <"$2"
  line=${line%$'\r'}
  local stamp='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} '
  [[ $line =~ $stamp ]] || return 1
  local request="获取工商银行牌价错误：Post \"https://$api_host/exchanges/ns/getLatest\": "
  local causes='@(Could not resolve host|Resolving timed out|Failed to connect to|Connection timed out)'
  [[ ${line#"${BASH_REMATCH[0]}"} == "$request"$causes* ]]
}

case "$command" in
  test) ctest --preset "$preset" ;;
  run)
    shift
    program=("build/$preset/frontend/quorvant")
    if [[ $target == i386 ]]; then program=(qemu-i386 "${program[@]}"); fi
    run_and_explain "build/$preset" "${program[@]}" "$@" ;;
  package)
    architecture=${target:-$(dpkg --print-architecture)}
    rm -f "build/$preset"/quorvant_*.deb quorvant_*_"$architecture".deb
    cpack --preset "deb${target:+-$target}" >&2
    mv "build/$preset"/quorvant_*.deb .
    ls quorvant_*_"$architecture".deb ;;
esac
