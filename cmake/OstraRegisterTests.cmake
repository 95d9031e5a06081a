# Run after a test suite links (cmake -P): lists its cases and writes the CTest registrations.
# Each GoogleTest suite (fixture) runs as one CTest test, all its cases in one process: under the
# sanitizers a process start (the sanitizer runtime, the CLI runtime, EGL) costs more than most cases.
# A case gets a test of its own when it plays a game (they take one lock and run one at a time) or
# when its suite matches SEPARATE_SUITES (cases that cannot share a process); the suite's test then
# leaves those cases out. A failing case is named in the suite test's output by GoogleTest.
#
# TEST_EXECUTABLE is the suite; TEST_SETTINGS sets TEST_WORKING_DIR, TEST_FILE (written),
# TEST_TIMEOUT, SEPARATE_SUITES (regex on suite names, may be empty) and PLAYED_CASES (regex on
# Suite.Case).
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

foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" id)
  set(separate "")
  set(grouped 0)
  foreach(case IN LISTS cases_${id})
    set(name "${suite}.${case}")
    if(case MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
      # Not run, as GoogleTest leaves it out; listed so that it shows as disabled.
      string(APPEND text "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==])\n")
      string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    elseif(name MATCHES "${PLAYED_CASES}" OR (SEPARATE_SUITES AND suite MATCHES "${SEPARATE_SUITES}"))
      list(APPEND separate "${name}")
      # A case alone may report itself skipped; in a suite test a skip must not hide a failure.
      add_one("${name}" "${name}" "${skipped_property}")
      if(name MATCHES "${PLAYED_CASES}")
        # The played games run one after another: started first, their chain overlaps everything else.
        string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK played-game COST 10000)\n")
      endif()
    else()
      math(EXPR grouped "${grouped} + 1")
    endif()
  endforeach()
  if(grouped GREATER 0)
    set(filter "${suite}.*")
    if(separate)
      list(JOIN separate ":" left_out)
      string(APPEND filter "-${left_out}")
    endif()
    # Without earlier timings CTest starts the tests of highest cost first: the larger suites.
    add_one("${suite}" "${filter}" " COST ${grouped}")
  endif()
endforeach()

file(WRITE "${TEST_FILE}" "${text}")
