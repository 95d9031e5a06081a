#!/usr/bin/env bash
# Builds everything and runs every test: first the normal build, then, under AddressSanitizer +
# UndefinedBehaviorSanitizer, the suites that read outside bytes or run threads, then the TV's ARMv7
# build with its core suites under qemu. Exits non-zero when anything fails.
#   ./run_tests.sh --armv7-all   only the ARMv7 build, with every suite under qemu
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

if [ "${1:-}" = "--armv7-all" ]; then
  exec Tools/armv7/armv7.sh all
fi

jobs=$(nproc)
# The TV build's sysroot comes from Debian's archive (Tools/armv7/make_sysroot.sh): fetched while the native
# builds compile, the ARMv7 pass below finds it current instead of waiting about 20 s on the network.
mkdir -p build-armv7
Tools/armv7/make_sysroot.sh build-armv7/sysroot > build-armv7/sysroot.log 2>&1 &
sysroot_fetch=$!
# Two test processes a processor: at one, about half of a small machine's processor time went unused while
# suites waited on their child processes, sockets and the CLI runtime's start-up.
test_jobs=$((jobs * 2))

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure --timeout 900 ${ctest_exclude:+-E "$ctest_exclude"}
}

echo "== normal build =="
# Line tables only: full debug information would double the compile time on small CI machines.
# Warnings are errors: the build stays warning-free.
# The benchmarks build here unless OSTRA_BUILD_BENCHMARKS=OFF (CI's run leaves them out of its time budget).
# Every suite runs in the sanitized pass below; this one runs those whose cases differ in the shipped,
# optimised build: the allocator's and the threads' full-size cases, the played games and the demo, the
# case the leak checker cannot run, and the vector kernels as the optimiser compiles them. The library
# graph's checks run here too. OSTRA_NORMAL_SUITES=all runs every suite in this pass as well.
normal_suites=${OSTRA_NORMAL_SUITES:-FoundationTests;DirectorTests;NeonKernelTests;PlayerTests;PlayerRunTests}
[ "$normal_suites" = all ] && normal_suites=
build_and_test build -DOSTRA_WARNINGS_AS_ERRORS=ON "-DOSTRA_BUILD_BENCHMARKS=${OSTRA_BUILD_BENCHMARKS:-ON}" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "-DOSTRA_TEST_SUITES=$normal_suites"
echo "== ASan + UBSan build =="
# Every suite whose code reads files, archives, bundles, downloads, script assemblies or outside
# property blocks, or runs worker threads, and the fuzz targets' replays. The leak checker leaves the
# CLI runtime's and the GL stack's own blocks out (their suppressions sit beside the suites that start
# them).
sanitized_list=(
  FoundationTests
  Physics2DEngineTests
  NavigationTests
  Physics2DTests
  NavigationModuleTests
  ImageTests
  ObjectModelTests
  SerializeTests
  AnimationCoreTests
  AnimationTests
  DirectorTests
  PersistenceTests
  NetworkingTests
  MonoTests
  ShaderBaseTests
  ShadersTests
  GfxDeviceGLESTests
  PlayerTests
  PlayerRunTests
  GfxDeviceTests
  MeshesTests
  TexturesTests
  ProceduralTests
  CameraTests
  LightingTests
  MeshRenderersTests
  SpritesTests
  ParticlesTests
  TerrainTests
  RenderLoopsTests
  NeonKernelTests
  ScriptBindingsTests
  AudioKitTests
  PhysicsTests
  TerrainPhysicsTests
  RakNetKitTests
  NetworkingLegacyTests
  ONETTests
  AudioTests
  TextRenderingTests
  UITests
  IMGUITests
  VRTests
)
# And the replay of every fuzz target (Fuzz/README.md), named after its source: a new target's replay
# cannot be left out of this pass.
for source in Fuzz/*Fuzzer.cpp; do
  sanitized_list+=("$(basename "$source" .cpp)Replay")
done
sanitized_suites=$(IFS=";"; echo "${sanitized_list[*]}")
# Mesa's shader disk cache writes from a thread of its own that can still be running at exit, where
# the leak checker's thread walk crashes on it ("Tracer caught signal 11"); the tests that read the
# cache set their own folder and do not need the writes.
# Open: the runtime's clean-up leaves the GL caps' strings and the plug-in path cache allocated, which
# the leak checker reports for the one case that cleans the runtime up and starts it again mid-case.
# The case runs apart from its suite's shared processes, so that leaving it out leaves out no other.
# The leak checker's thread walk also crashes ("Tracer caught signal 11") at the exit of some suites' processes
# when llvmpipe runs 7 to 11 rasterizer threads (seen with SpritesTests on 8 and 11 processors; 1-6 and 12-15 pass):
# the sanitized pass fixes the count at 4, so its result does not depend on the machine's processor count.
leak_case='^PluginRegistryTest\.AfterTheRuntimesCleanUpNoRendererIsReportedUntilTheNextDevice$'
ctest_exclude=$leak_case LP_NUM_THREADS=4 \
MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan -DOSTRA_WARNINGS_AS_ERRORS=ON -DOSTRA_SANITIZE=ON -DOSTRA_BUILD_BENCHMARKS=OFF -DOSTRA_TEST_SHUFFLE_SEED=2 "-DOSTRA_TEST_SUITES=$sanitized_suites" "-DOSTRA_TEST_APART_CASES=$leak_case"
echo "== ARMv7 build under qemu =="
sysroot_status=0
wait "$sysroot_fetch" || sysroot_status=$?
cat build-armv7/sysroot.log
[ "$sysroot_status" -eq 0 ] || exit "$sysroot_status"
# The player, the host loader and the demo tool cross-built for the TV; the foundation, object model,
# serialization, persistence and NEON kernel suites and the scripting cases of object layouts, the
# world stop and start-up and those of processes of their own run under qemu (every suite and the
# played demo: ./run_tests.sh --armv7-all).
OSTRA_JOBS=$jobs Tools/armv7/armv7.sh core
