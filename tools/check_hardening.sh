#!/usr/bin/env bash
# Reads built programs and fails when a hardening feature of the build is missing from one:
# stack protection (__stack_chk_fail), fortified library calls (__*_chk), full RELRO (-z relro
# -z now), branch protection (functions that start with ENDBR; Debian 12's C start files carry no
# CET marks, so the program has none either) and, where the program keeps its debug information,
# -fstack-protector-strong, -fstack-clash-protection and -fcf-protection in every unit compiled
# from our sources, as the compiler records them there.
#   tools/check_hardening.sh PROGRAM...
set -euo pipefail

failed=0
missing() {
  echo "check_hardening: $1: no $2" >&2
  failed=1
}

for program in "$@"; do
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q ' __stack_chk_fail' <<<"$symbols" || missing "$program" "stack protector (__stack_chk_fail)"
  grep -Eq ' __[a-z]+_chk(@| )' <<<"$symbols" || missing "$program" "fortified calls (__*_chk)"
  grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || missing "$program" "RELRO segment"
  grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$(readelf -dW "$program")" ||
    missing "$program" "immediate binding (-z now)"
  grep -Eq 'endbr(64|32)' <<<"$(objdump -d --no-show-raw-insn "$program")" ||
    missing "$program" "branch protection (ENDBR)"
  producers=$(readelf --debug-dump=info "$program" 2>/dev/null | grep -A1 'DW_AT_producer' |
    grep -o 'GNU C++[^)]*' || true)
  for option in -fstack-protector-strong -fstack-clash-protection -fcf-protection; do
    if [[ -n $producers ]] && grep -v -- "$option" <<<"$producers" | grep -q .; then
      missing "$program" "$option in every unit"
    fi
  done
done
if ((failed == 0)); then echo "check_hardening: $# program(s) hardened"; fi
exit "$failed"
