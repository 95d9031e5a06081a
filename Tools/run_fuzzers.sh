#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each one over its seed corpus.
#   Tools/run_fuzzers.sh [seconds per target, default 600] [target ...]
# FUZZ_JOBS sets the build's jobs (default: every processor); FUZZ_FLAGS adds libFuzzer flags to every
# run (e.g. FUZZ_FLAGS=-max_len=131072). Exits non-zero at the first target that finds a fault.
# Work corpora and crash files go to build-fuzz/fuzz-work/<target>/, never into the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh
seconds="${1:-600}"
shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DOSTRA_BUILD_FUZZERS=ON -DOSTRA_SANITIZE=ON \
  -DOSTRA_BUILD_BENCHMARKS=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in Fuzz/*Fuzzer.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build build-fuzz -j"${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"
for target in "${targets[@]}"; do
  seeds="Fuzz/corpus/${target%Fuzzer}"
  work="build-fuzz/fuzz-work/$target"
  mkdir -p "$work/corpus"
  read -r -a extra <<<"${FUZZ_FLAGS:-}"
  case "$target" in
    # Texts past the parser's 32 KB string block reach its heap overflow path.
    ShaderTextFuzzer) extra=(-max_len=72000 "${extra[@]}") ;;
  esac
  echo "fuzz: $target for ${seconds}s"
  (cd "$work" && "../../Fuzz/$target" -max_total_time="$seconds" -jobs=1 -artifact_prefix=./ "${extra[@]}" corpus \
     "$(realpath -m "../../../$seeds")")
done
