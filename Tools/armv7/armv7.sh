#!/usr/bin/env bash
# The TV build: everything cross-compiled for 32-bit ARMv7 (NEON, hard float) against the armhf
# sysroot, its tests run under qemu-arm.
#
#   Tools/armv7/armv7.sh build   the player library, the host loader and the demo tool (build-armv7/core)
#   Tools/armv7/armv7.sh core    that, the foundation, object model, serialization, persistence, NEON
#                                kernel and navigation mesh suites under qemu, the scripting suite's cases that read the
#                                runtime's object layouts, locks and start-up and those that run in a
#                                process of their own, and the fuzz seeds read
#                                by both builds' readers (when build/ has the native ostra-seed-report;
#                                CI's normal pass built it) (what CI runs)
#   Tools/armv7/armv7.sh all     every suite under qemu (build-armv7/all), then the fuzz seeds and the
#                                demo played under qemu, both compared with the native build's (build/,
#                                configured and built here as far as they need)
#
# OSTRA_JOBS sets the build's and ctest's parallelism (default: the processor count).
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:-core}
jobs=${OSTRA_JOBS:-$(nproc)}

Tools/armv7/make_sysroot.sh build-armv7/sysroot

core_suites="FoundationTests;ObjectModelTests;SerializeTests;PersistenceTests;MonoTests;NeonKernelTests;NavigationTests"
case "$mode" in
  build|core) tree=build-armv7/core; suites=(-DOSTRA_TEST_SUITES="$core_suites") ;;
  # Under qemu a played game takes 12 to 14 minutes on one emulated processor or two: held to two
  # at a time (the native limit), the run's 26 of them alone took hours; here CTest's jobs limit them.
  all) tree=build-armv7/all; suites=(-DOSTRA_PLAYED_GAME_LOCKS=0) ;;
  *) echo "usage: $0 build|core|all" >&2; exit 2 ;;
esac

# The core tree (CI's) is optimized at -O1: it compiles the same code for the 32-bit target, warning-free, in
# about two thirds of -O2's time on small CI machines; "all", whose played games run for minutes under qemu,
# keeps -O2.
opt=-O2
[ "$mode" = all ] || opt=-O1
apart=
if [ "$mode" = core ]; then
  # Under qemu every scripting case runs in a process of its own (about 2.5 s apiece, too long for
  # CI all together): the core run keeps the cases of wrapper fields, arrays and strings, the world
  # stop, attached threads, start-up and script fields, and leaves the other shared ones to "all".
  apart="^(ScriptingAPITest|ScriptingLivenessTest|ScriptingThreadsTest|WrapperFields|ScriptFieldSerializationTest)\."
fi
cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/Tools/armv7/toolchain.cmake" \
  -DOSTRA_ARMV7_SYSROOT="$PWD/build-armv7/sysroot" -DOSTRA_BUILD_BENCHMARKS=OFF -DOSTRA_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt -g1 -DNDEBUG" \
  "-DOSTRA_TEST_APART_CASES=$apart" "${suites[@]}" > /dev/null
if [ "$mode" = build ]; then
  cmake --build "$tree" -j "$jobs" --target OstraPlayer ostra-host ostra-demo-data OstraEngineAssembly OstraGamepadClient
  file "$tree/Runtime/libOstraPlayer.so"
  exit 0
fi
cmake --build "$tree" -j "$jobs"
file "$tree/Runtime/libOstraPlayer.so"
status=0
skipped=()
if [ "$mode" = core ]; then
  # The scripting cases of processes of their own run too (about 43 s of qemu time for the 16 of
  # them); the other shared ones are left to "all".
  skipped=(-E "^MonoTests\.shuffled")
fi
# qemu runs each case several times slower than the machine: a longer limit than the native build's.
# The core run takes two test processes a processor, as natively (cases wait on their child processes and
# sockets); "all" one, since its played games take up to 14 minutes each under qemu at one a processor.
test_jobs=$jobs
[ "$mode" = core ] && test_jobs=$((jobs * 2))
ctest --test-dir "$tree" -j "$test_jobs" --output-on-failure --timeout 1800 "${skipped[@]}" || status=1
if [ "$mode" = all ]; then
  # The native side of the comparisons, in the normal build's folder with its settings.
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DOSTRA_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" > /dev/null
  cmake --build build -j "$jobs" --target ostra-seed-report OstraPlayer ostra-host ostra-demo-data OstraEngineAssembly \
    OstraGamepadClient
fi
# The seeds take seconds under qemu: core runs them too, where the native build is there.
if [ -x build/Tools/SeedReport/ostra-seed-report ]; then
  Tools/armv7/compare_seed_reports.sh "$tree" build || status=1
else
  echo "seed reports: no native build/Tools/SeedReport/ostra-seed-report to compare with; not compared"
fi
if [ "$mode" = all ]; then
  # About 13 minutes of qemu CPU time to its screenshot on the development machine: outside CI's budget.
  Tools/armv7/play_demo.sh "$tree" build || status=1
fi
exit $status
