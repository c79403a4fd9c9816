#!/usr/bin/env bash
# The house checks: every C++ file as clang-format writes it, and no clang-tidy finding (the checks
# are in .clang-tidy). Needs a configured build/default for the compile commands:
#   tools/setup.sh && tools/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(clang-format clang-tidy)
tools/install_missing.sh "${packages[@]}"

git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror

# The generated Unicode tables are data; the compile commands cover what the default build makes.
mapfile -t sources < <(git ls-files '*.cc' | grep -v -e '^fuzz/' -e '^bench/' -e '^text/unicode_tables.cc$')
run-clang-tidy -quiet -p build/default "${sources[@]}" >&2
echo "lint: clang-format and clang-tidy found nothing" >&2
