# Run after a test suite links (cmake -P): lists its cases and writes the CTest registrations.
# The cases of an executable share processes: they run in a few shards (every n-th case of the list),
# each shard's cases in shuffled order with a fixed seed, so that state one case leaves behind for the
# next shows up as a failure in CI instead of staying hidden behind a process per case. A shard of
# about 30 cases keeps process starts (the sanitizer runtime, EGL) rare and spreads over the jobs.
# A case gets a test of its own when it plays a game (at most PLAYED_LOCKS of them at a time) or
# when its GoogleTest suite matches SEPARATE_SUITES (its subject is a once-per-process event); the
# shards leave those cases out. A failing case is named in the shard's output by GoogleTest; the
# shard runs again alone by its CTest name, the case alone by --gtest_filter.
#
# TEST_EXECUTABLE is the suite; TEST_SETTINGS sets TEST_WORKING_DIR, TEST_FILE (written),
# TEST_TIMEOUT, SEPARATE_SUITES (regex on suite names, may be empty), PLAYED_CASES (regex on
# Suite.Case), PLAYED_LOCKS (played games at once), SHUFFLE_SEED, SHARD_CASES (cases per shard) and APART_CASES (regex on Suite.Case, may be empty: cases that run as
# tests of their own).
include("${TEST_SETTINGS}")

# TEST_EMULATOR (may be empty) runs a cross-built suite: its listing here and its tests.
execute_process(COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${TEST_FILE}")
  message(FATAL_ERROR "Listing the cases of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()

# Keep the list's semicolons and brackets out of CMake's list handling.
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  # "Suite." or "Prefix/Suite/0.  # TypeParam = ..." opens a suite; "  Case" or
  # "  Case/1  # GetParam() = ..." is one of its cases.
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" id)
    list(APPEND suites "${suite}")
    set(cases_${id} "")
  elseif(suite AND line MATCHES "^  ([^ ]+)$")
    list(APPEND cases_${id} "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(text "")
set(emulator "")
foreach(part IN LISTS TEST_EMULATOR)
  string(APPEND emulator "[==[${part}]==] ")
endforeach()
set(skipped_property [===[ SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==]]===])
function(add_one name filter extra)
  string(APPEND text "add_test([==[${name}]==] ${emulator}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
                     " TIMEOUT ${TEST_TIMEOUT}${extra})\n")
  set(text "${text}" PARENT_SCOPE)
endfunction()

set(shared_cases "")
set(played_count 0)
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" id)
  foreach(case IN LISTS cases_${id})
    set(name "${suite}.${case}")
    if(case MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
      # Not run, as GoogleTest leaves it out; listed so that it shows as disabled.
      string(APPEND text "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==])\n")
      string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    elseif(name MATCHES "${PLAYED_CASES}" OR (SEPARATE_SUITES AND suite MATCHES "${SEPARATE_SUITES}") OR
           (APART_CASES AND name MATCHES "${APART_CASES}"))
      # A case alone may report itself skipped; in a shard a skip must not hide a failure.
      add_one("${name}" "${name}" "${skipped_property}")
      if(name MATCHES "${PLAYED_CASES}")
        # At most PLAYED_LOCKS (natively two; 0: no limit but CTest's jobs) played games at once:
        # each takes one of the locks, in turn. Many at once would starve each other towards their
        # hang guards; one at a time made their chain the run's longest. Started first, they overlap
        # everything else.
        set(played_lock_property "")
        if(PLAYED_LOCKS GREATER 0)
          math(EXPR played_lock "${played_count} % ${PLAYED_LOCKS}")
          set(played_lock_property " RESOURCE_LOCK played-game-${played_lock}")
        endif()
        math(EXPR played_count "${played_count} + 1")
        string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES${played_lock_property} COST 10000)\n")
      endif()
    else()
      list(APPEND shared_cases "${name}")
    endif()
  endforeach()
endforeach()

# Each shard names its cases (every shards-th of the list): a case started in a child process of a
# case inherits nothing that would narrow the child's own filter.
list(LENGTH shared_cases shared)
if(shared GREATER 0)
  math(EXPR shards "(${shared} + ${SHARD_CASES} - 1) / ${SHARD_CASES}")
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(shard_${index} "")
  endforeach()
  set(position 0)
  foreach(name IN LISTS shared_cases)
    math(EXPR index "${position} % ${shards}")
    list(APPEND shard_${index} "${name}")
    math(EXPR position "${position} + 1")
  endforeach()
  get_filename_component(executable_name "${TEST_EXECUTABLE}" NAME)
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name "${executable_name}.shuffled.${number}of${shards}")
    list(LENGTH shard_${index} cost)
    list(JOIN shard_${index} ":" filter)
    string(APPEND text "add_test([==[${name}]==] ${emulator}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==]"
                       " --gtest_shuffle --gtest_random_seed=${SHUFFLE_SEED})\n")
    # Without earlier timings CTest starts the tests of highest cost first: the larger shards.
    string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
                       " TIMEOUT ${TEST_TIMEOUT} COST ${cost})\n")
  endforeach()
endif()

file(WRITE "${TEST_FILE}" "${text}")
