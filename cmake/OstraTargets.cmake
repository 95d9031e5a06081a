# Shared build settings and the helpers that define one library per subsystem.

set(OSTRA_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# CI turns this on so that the build stays warning-free; every target, ours and the tools', is covered.
if(OSTRA_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(OSTRA_SANITIZE AND OSTRA_TSAN)
  message(FATAL_ERROR "OSTRA_SANITIZE and OSTRA_TSAN cannot be combined")
endif()
if(OSTRA_SANITIZE)
  # -Og with line tables: with both sanitizers on, -O1 compiles about half as slow again, and the
  # stack traces keep their lines either way.
  add_compile_options(-Og -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(OSTRA_SANITIZER_BUILD=1)
endif()
if(OSTRA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(OSTRA_SANITIZER_BUILD=1 OSTRA_TSAN_BUILD=1)
endif()

if(OSTRA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OSTRA_BUILD_FUZZERS needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage instrumentation for all code; only the fuzz executables link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# LLVM's linker where the compiler takes it (setup.sh installs it): about a third of the GNU linker's
# time on the suites' large executables, dozens of which every build links.
option(OSTRA_USE_LLD "Link with ld.lld when the compiler accepts it" ON)
if(OSTRA_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" OSTRA_LINKER_LLD_WORKS)
  if(OSTRA_LINKER_LLD_WORKS)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# GCC's collector runs less often where every job has the memory for it: measured one batch a core, the
# large unity batches then compiled about a twentieth faster, taking about two thirds more memory (1.4
# instead of 0.85 GB for a sanitized suite's batch).
# With less than 3 GB a processor (a build runs a job a processor) the defaults stay.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  cmake_host_system_information(RESULT ostra_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
  execute_process(COMMAND nproc OUTPUT_VARIABLE ostra_processors OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE nproc_result)
  if(nproc_result EQUAL 0 AND ostra_processors GREATER 0)
    math(EXPR ostra_memory_per_processor "${ostra_memory_mb} / ${ostra_processors}")
    if(ostra_memory_per_processor GREATER_EQUAL 3072)
      add_compile_options(--param=ggc-min-expand=400 --param=ggc-min-heapsize=1048576)
    endif()
  endif()
endif()

find_package(Threads REQUIRED)

# A 32-bit target (the TV's ARMv7) reads folders and files through the 64-bit file interfaces:
# with the 32-bit ones readdir fails with EOVERFLOW on ext4's 64-bit directory cookies (a folder
# reads as empty) and stat on files over 2 GB. 64-bit builds have them already.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()

# ostra_program_path(<var> <target>): the path a test runs the program <target> by (through a shell
# or exec). Natively the program itself; in a cross build a script that runs it under the emulator,
# since the machine cannot start the target's programs on its own.
function(ostra_program_path var target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(script "${CMAKE_BINARY_DIR}/emulated/${target}")
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" emulator)
    file(GENERATE OUTPUT "${script}" CONTENT "#!/bin/sh\nexec '${emulator}' '$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(${var} "${script}" PARENT_SCOPE)
  else()
    set(${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
  endif()
endfunction()

# The TV's ARMv7 processor: the vertex, matrix and skinning kernels use its NEON unit.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  add_compile_options(-mfpu=neon)
  add_compile_definitions(OSTRA_NEON=1)
endif()

# Unity builds: each library and suite is compiled in batches of sources, so the headers they share
# are parsed and their templates instantiated once a batch. Names at file scope (anonymous namespaces,
# statics, macros) must therefore be unique within a library; OFF builds every file on its own.
option(OSTRA_UNITY_BUILD "Compile each library and suite in batches of source files" ON)
# Batches of 16: measured on 2 cores, one file at a time, the libraries' code took about a sixth less processor
# time than in batches of 8 at -O2 (72 against 86 s for three libraries) and about a tenth less sanitized (140
# against 158 s for five): the headers a library's files share are parsed, and their inline functions compiled,
# once for twice the files.
set(OSTRA_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")
# The suites take larger batches: each batch compiles GoogleTest's and the engine's templates and inline
# functions again, unoptimized, and at 32 files a suite's test code took about two thirds of the
# processor time it took in batches of 8 (sanitized, 2 cores). Most suites make a single batch.
set(OSTRA_TEST_UNITY_BATCH_SIZE 32 CACHE STRING "Source files per unity batch of a test suite")

function(ostra_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${OSTRA_UNITY_BUILD}
                        UNITY_BUILD_BATCH_SIZE ${OSTRA_UNITY_BATCH_SIZE} UNITY_BUILD_MODE BATCH)
endfunction()

# ostra_subsystem_library(<target> <folder> [EXCLUDE paths...] [DEPENDS libs...])
# Every .cpp/.c under <folder> belongs to the library, except those under an EXCLUDE path (a folder
# that forms a library of its own, or a file another target builds); new files are picked up on the
# next build. The library, its folder and its DEPENDS are recorded for the library graph.
function(ostra_subsystem_library target folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${folder}/*.cpp" "${folder}/*.c")
  foreach(path ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${path}(/|$)")
  endforeach()
  if(NOT sources)
    # A subsystem that has no code yet still gives a library, so its users link unchanged.
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    file(WRITE "${empty}" "// ${target} has no sources yet\n")
    set(sources "${empty}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${OSTRA_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} Threads::Threads ${CMAKE_DL_LIBS})
  ostra_unity(${target})
  ostra_record_graph_node(library ${target} ${folder} "${ARG_EXCLUDE}" "${ARG_DEPENDS}")
endfunction()

# The library graph: one line per library or suite with its folder, excluded paths and DEPENDS,
# written by ostra_write_library_graph() once every target is defined. Tools/library_graph.py reads it.
function(ostra_record_graph_node kind target folder exclude depends)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${folder}")
  set(rel_exclude "")
  foreach(path ${exclude})
    file(RELATIVE_PATH p "${PROJECT_SOURCE_DIR}" "${path}")
    list(APPEND rel_exclude "${p}")
  endforeach()
  list(JOIN rel_exclude "," rel_exclude)
  list(JOIN depends "," depends)
  set_property(GLOBAL APPEND PROPERTY OSTRA_GRAPH_LINES "${kind}\t${target}\t${rel}\t${rel_exclude}\t${depends}")
endfunction()

# ostra_graph_temporary_edge(<from> <to>): a DEPENDS edge that closes a cycle and is being removed;
# the include check lets it pass without taking it for part of the order.
function(ostra_graph_temporary_edge from to)
  set_property(GLOBAL APPEND PROPERTY OSTRA_GRAPH_LINES "temporary\t${from}\t\t\t${to}")
endfunction()

function(ostra_write_library_graph file)
  get_property(lines GLOBAL PROPERTY OSTRA_GRAPH_LINES)
  list(JOIN lines "\n" text)
  file(CONFIGURE OUTPUT "${file}" CONTENT "# kind\tname\tfolder\texcluded\tdepends\n${text}\n" @ONLY)
endfunction()

# The cases that play a game through the host or the player: each is a test of its own, and at most
# two run at once beside the other tests (cmake/OstraRegisterTests.cmake): they are judged by frames,
# but many at once on a machine of many jobs would starve each other towards their hang guards.
set(OSTRA_PLAYED_GAME_CASES "Played|^HostLoader\\.TheDemoGame|^DemoCursor\\.")
# How many played games may run at once (0: as many as CTest's jobs). Under qemu a game is slow for
# its emulated threads, not for want of processors, and two at a time made the emulated run's chain
# of 12-minute games hours long: Tools/armv7/armv7.sh all sets 0.
set(OSTRA_PLAYED_GAME_LOCKS 2 CACHE STRING "Played games that may run at once")
# ostra_register_test_cases(<target> <separate>): after the suite links, its cases are listed and
# registered with CTest, in shuffled shards that share processes (see cmake/OstraRegisterTests.cmake);
# the cases of the suites that match the regex <separate> (those that cannot share a process) each get
# a test of their own. The seed differs between the normal and the sanitized pass of run_tests.sh, so
# that CI tries two orders.
set(OSTRA_TEST_SHUFFLE_SEED 1 CACHE STRING "GoogleTest shuffle seed of the shared test processes")
# Cases (regex on Suite.Case) that run apart from the shared processes, each as a test of its own:
# a build that knows of an open fault in them keeps it from failing whatever shard they would join.
set(OSTRA_TEST_APART_CASES "" CACHE STRING "Cases that run as tests of their own")
# Under an emulator (the ARMv7 build under qemu) each case runs several times slower than natively,
# and the shared scripting shard outlasts the native limit.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(OSTRA_TEST_TIMEOUT 2400)
else()
  set(OSTRA_TEST_TIMEOUT 600)
endif()
function(ostra_register_test_cases target separate shard_cases)
  set(test_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(settings "${CMAKE_CURRENT_BINARY_DIR}/${target}_test_settings.cmake")
  file(CONFIGURE OUTPUT "${settings}" CONTENT [==[
set(TEST_WORKING_DIR [===[@CMAKE_CURRENT_BINARY_DIR@]===])
set(TEST_FILE [===[@test_file@]===])
set(TEST_TIMEOUT @OSTRA_TEST_TIMEOUT@)
set(SHARD_CASES @shard_cases@)
set(TEST_EMULATOR [===[@CMAKE_CROSSCOMPILING_EMULATOR@]===])
set(SEPARATE_SUITES [===[@separate@]===])
set(PLAYED_CASES [===[@OSTRA_PLAYED_GAME_CASES@]===])
set(PLAYED_LOCKS @OSTRA_PLAYED_GAME_LOCKS@)
set(SHUFFLE_SEED @OSTRA_TEST_SHUFFLE_SEED@)
set(APART_CASES [===[@OSTRA_TEST_APART_CASES@]===])
]==] @ONLY)
  # Listed again whenever the suite, its settings or the script change.
  add_custom_command(OUTPUT ${test_file}
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> -D TEST_SETTINGS=${settings}
            -P ${PROJECT_SOURCE_DIR}/cmake/OstraRegisterTests.cmake
    DEPENDS ${target} ${settings} ${PROJECT_SOURCE_DIR}/cmake/OstraRegisterTests.cmake
    COMMENT "Listing the cases of ${target}" VERBATIM)
  add_custom_target(${target}CaseList ALL DEPENDS ${test_file})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(CONFIGURE OUTPUT "${include_file}" CONTENT [==[
if(EXISTS [===[@test_file@]===])
  include([===[@test_file@]===])
else()
  add_test(@target@_NOT_BUILT @target@_NOT_BUILT)
endif()
]==] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The one precompiled GoogleTest header every suite reuses: a header built per suite cost about as
# much as the suites' own code on small CI machines. The donor is a program (the suites are
# position-independent executables, and a header precompiled without -fPIE is refused) built with
# the suites' own options. SDL's compile flags define _REENTRANT (a no-op under glibc) for the suites
# that link it; every suite defines it, so that one header serves them all.
set(OSTRA_TEST_DEFINES _REENTRANT)
function(ostra_test_header_donor)
  if(TARGET OstraTestHeaders)
    return()
  endif()
  set(main "${CMAKE_BINARY_DIR}/OstraTestHeaders.cpp")
  if(NOT EXISTS "${main}")
    file(WRITE "${main}" "int main() { return 0; }\n")
  endif()
  add_executable(OstraTestHeaders "${main}")
  target_compile_options(OstraTestHeaders PRIVATE ${OSTRA_WARNINGS} -O0)
  target_compile_definitions(OstraTestHeaders PRIVATE ${OSTRA_TEST_DEFINES})
  target_link_libraries(OstraTestHeaders PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_precompile_headers(OstraTestHeaders PRIVATE <gtest/gtest.h>)
endfunction()

# ostra_test_suite(<target> <folder> [DEPENDS libs...] [SEPARATE_CASES regex])
# One GoogleTest executable per subsystem; its cases are registered with CTest in shuffled shards, except
# those of the GoogleTest suites that match SEPARATE_CASES, which run one case per process.
# OSTRA_TEST_SUITES, when set, names the only suites that are built and registered (the sanitizer
# pass of run_tests.sh uses it); the library graph still records every suite.
set(OSTRA_TEST_SUITES "" CACHE STRING "Test suites to build and run (empty: all)")
function(ostra_test_suite target folder)
  cmake_parse_arguments(ARG "" "SEPARATE_CASES;SHARD_CASES" "DEPENDS" ${ARGN})
  if(NOT ARG_SHARD_CASES)
    set(ARG_SHARD_CASES 30)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT sources)
    return() # a subsystem without tests yet
  endif()
  if(OSTRA_TEST_SUITES AND NOT target IN_LIST OSTRA_TEST_SUITES)
    ostra_record_graph_node(tests ${target} ${folder} "" "${ARG_DEPENDS}")
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/Tests)
  # The suites' own code (assertion macros, fixtures, scripted scenes) is built unoptimized: the
  # libraries under test keep their optimized code, and the test bodies, the slowest part of the build
  # on small CI machines, compile about a third faster than at -O1.
  target_compile_options(${target} PRIVATE ${OSTRA_WARNINGS} -O0)
  target_compile_definitions(${target} PRIVATE ${OSTRA_TEST_DEFINES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest_main GTest::gmock Threads::Threads)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under a user-mode emulator a suite cannot start its own program again (no "threadsafe" death
    # tests); the cases that need it know by this. Those that start it through a shell run the
    # script that runs it under the emulator (OSTRA_TESTS_SELF_RUNNER).
    ostra_program_path(self_runner ${target})
    target_compile_definitions(${target} PRIVATE OSTRA_TESTS_EMULATED=1 "OSTRA_TESTS_SELF_RUNNER=\"${self_runner}\"")
    # The emulated GL driver stays loaded across the suite's display starts (see the file). Built
    # apart from the suite's batches, which stay as they are.
    set(pin "${PROJECT_SOURCE_DIR}/Tools/armv7/EmulatedGLDriverPin.cpp")
    target_sources(${target} PRIVATE "${pin}")
    set_source_files_properties("${pin}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
      COMPILE_DEFINITIONS "OSTRA_EMULATED_GL_DRIVER=\"/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri/swrast_dri.so\"")
  endif()
  ostra_unity(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${OSTRA_TEST_UNITY_BATCH_SIZE})
  # Every batch of every suite starts with GoogleTest's headers, precompiled once for all suites.
  ostra_test_header_donor()
  target_precompile_headers(${target} REUSE_FROM OstraTestHeaders)
  ostra_register_test_cases(${target} "${ARG_SEPARATE_CASES}" ${ARG_SHARD_CASES})
  ostra_record_graph_node(tests ${target} ${folder} "" "${ARG_DEPENDS}")
endfunction()

# ostra_benchmark_suite(<target> <folder> [DEPENDS libs...])
function(ostra_benchmark_suite target folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  list(APPEND sources "${PROJECT_SOURCE_DIR}/Benchmarks/BenchmarkMain.cpp")
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${OSTRA_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} benchmark::benchmark Threads::Threads)
  ostra_unity(${target})
  ostra_record_graph_node(benchmarks ${target} ${folder} "" "${ARG_DEPENDS}")
endfunction()

# ostra_fuzz_target(<target> <source> [DEPENDS libs...])
# A libFuzzer executable: run it with a corpus folder and -max_total_time=<seconds>.
function(ostra_fuzz_target target source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/Tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} Threads::Threads)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  ostra_record_graph_node(fuzz ${target} ${source} "" "${ARG_DEPENDS}")
endfunction()

# ostra_fuzz_replay(<target> <fuzzer source> <seed folder> [WORDS] [SOURCES extra sources...] [DEPENDS libs...])
# The fuzz target built with the project's compiler against a plain driver (Fuzz/ReplayMain.cpp) that
# replays its seeds and damaged copies of them: a test, selected like the suites.
# WORDS: the damaged copies also include each seed with one 4-byte word of its data set to 0xFFFFFFFF,
# at every word.
function(ostra_fuzz_replay target source seeds)
  cmake_parse_arguments(ARG "WORDS" "" "SOURCES;DEPENDS" ${ARGN})
  if(OSTRA_BUILD_FUZZERS OR (OSTRA_TEST_SUITES AND NOT target IN_LIST OSTRA_TEST_SUITES))
    return()
  endif()
  # The driver is the same for every target: compiled once, linked into each.
  if(NOT TARGET OstraFuzzReplayMain)
    add_library(OstraFuzzReplayMain OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/Fuzz/ReplayMain.cpp)
    target_compile_options(OstraFuzzReplayMain PRIVATE ${OSTRA_WARNINGS})
  endif()
  add_executable(${target} ${source} ${ARG_SOURCES} $<TARGET_OBJECTS:OstraFuzzReplayMain>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/Tests ${PROJECT_SOURCE_DIR}/Fuzz)
  target_compile_options(${target} PRIVATE ${OSTRA_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} Threads::Threads)
  set(words "")
  if(ARG_WORDS)
    set(words --words)
  endif()
  add_test(NAME ${target} COMMAND ${target} ${words} ${seeds})
  if(ARG_WORDS)
    # A run per word of every seed makes these the longest replays (over a minute sanitized): weighed
    # by their seeds' bytes, they start among the first tests (CTest without earlier timings starts the
    # costliest first) instead of last, where one of them alone ended the pass.
    file(GLOB seed_files LIST_DIRECTORIES false "${seeds}/*")
    set(seed_bytes 0)
    foreach(seed_file ${seed_files})
      file(SIZE "${seed_file}" size)
      math(EXPR seed_bytes "${seed_bytes} + ${size}")
    endforeach()
    math(EXPR cost "${seed_bytes} / 64")
    set_tests_properties(${target} PROPERTIES COST ${cost})
  endif()
  ostra_record_graph_node(tests ${target} ${source} "" "${ARG_DEPENDS}")
endfunction()

# ccache, when installed, with paths taken relative to the source tree so that several checkouts of
# the project share one cache.
find_program(OSTRA_CCACHE ccache)
if(OSTRA_CCACHE)
  set(OSTRA_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${OSTRA_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${OSTRA_COMPILER_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${OSTRA_COMPILER_LAUNCHER})
endif()
