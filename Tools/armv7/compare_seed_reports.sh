#!/usr/bin/env bash
# Reads the archive and serialized-file fuzz seeds (Fuzz/corpus/Archive, Fuzz/corpus/SerializedFile)
# with the ARMv7 build's readers under qemu and with the native build's, through ostra-seed-report,
# and fails when the two reports differ in any line (errors logged, result codes, headers, type trees,
# object tables, object contents, node bytes) or when either build crashes on a seed.
#
# Usage: compare_seed_reports.sh <ARMv7 build folder> <native build folder>   (both with ostra-seed-report)
set -euo pipefail
cd "$(dirname "$0")/../.."
arm=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
source Tools/armv7/emulator.sh
armv7_emulator "$arm"
out="$arm/seed-reports"
rm -rf "$out"
mkdir -p "$out"
status=0
for kind in archive serialized; do
  case $kind in
    archive) seeds=(Fuzz/corpus/Archive/*) ;;
    serialized) seeds=(Fuzz/corpus/SerializedFile/*) ;;
  esac
  "$native/Tools/SeedReport/ostra-seed-report" "$kind" "${seeds[@]}" > "$out/$kind-native.txt" 2>&1 || status=1
  "${emulator[@]}" "$arm/Tools/SeedReport/ostra-seed-report" "$kind" "${seeds[@]}" > "$out/$kind-armv7.txt" 2>&1 || status=1
  if diff -u "$out/$kind-native.txt" "$out/$kind-armv7.txt" > "$out/$kind.diff"; then
    echo "seed reports ($kind): ${#seeds[@]} seeds read alike by both builds"
  else
    echo "seed reports ($kind): the ARMv7 build reads differently from the native one:"
    head -40 "$out/$kind.diff"
    status=1
  fi
done
[ $status = 0 ] || echo "seed reports: failed (reports in $out)"
exit $status
