#!/usr/bin/env bash
# The TV build: everything cross-compiled for 32-bit ARMv7 (NEON, hard float) against the armhf
# sysroot, its tests run under qemu-arm.
#
#   Tools/armv7/armv7.sh build   the player library, the host loader and the demo tool (build-armv7/core)
#   Tools/armv7/armv7.sh core    that, the foundation, object model, serialization, persistence and NEON
#                                kernel suites under qemu, and the scripting suite's cases that read the
#                                runtime's object layouts, locks and start-up (what CI runs)
#   Tools/armv7/armv7.sh all     every suite under qemu (build-armv7/all), then the demo played under
#                                qemu (compared with the native build's screenshot when build/ has one)
#
# OSTRA_JOBS sets the build's and ctest's parallelism (default: the processor count).
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:-core}
jobs=${OSTRA_JOBS:-$(nproc)}

Tools/armv7/make_sysroot.sh build-armv7/sysroot

core_suites="FoundationTests;ObjectModelTests;SerializeTests;PersistenceTests;MonoTests;NeonKernelTests"
case "$mode" in
  build|core) tree=build-armv7/core; suites=(-DOSTRA_TEST_SUITES="$core_suites") ;;
  all) tree=build-armv7/all; suites=() ;;
  *) echo "usage: $0 build|core|all" >&2; exit 2 ;;
esac

apart=
if [ "$mode" = core ]; then
  # Under qemu the shared scripting shards outlast their limit: the core run keeps the cases of
  # wrapper fields, arrays and strings, the world stop, attached threads, start-up and script fields,
  # each in a process of its own, and leaves the other scripting cases to "all".
  apart="^(ScriptingAPITest|ScriptingLivenessTest|ScriptingThreadsTest|WrapperFields|ScriptFieldSerializationTest)\."
fi
cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/Tools/armv7/toolchain.cmake" \
  -DOSTRA_ARMV7_SYSROOT="$PWD/build-armv7/sysroot" -DOSTRA_BUILD_BENCHMARKS=OFF -DOSTRA_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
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
  skipped=(-E "^MonoTests\.shuffled|^(MonoPlugins|AssemblyFileSystem|TextAsset|MonoManager|MonoManagerFailures|MonoManagerReload|MonoScriptThreads|EngineAssembly/MonoStartupFailure|Arguments/MonoStartupCommandLine)OwnProcess\.")
fi
# qemu runs each case several times slower than the machine: a longer limit than the native build's.
ctest --test-dir "$tree" -j "$jobs" --output-on-failure --timeout 1800 "${skipped[@]}" || status=1
if [ "$mode" = all ]; then
  # About 14 minutes of qemu time to its screenshot on the development machine: outside CI's budget.
  native=()
  [ -x build/Platform/HostLoader/ostra-host ] && [ -x build/Tools/DemoGame/ostra-demo-data ] && native=(build)
  Tools/armv7/play_demo.sh "$tree" "${native[@]}" || status=1
fi
exit $status
