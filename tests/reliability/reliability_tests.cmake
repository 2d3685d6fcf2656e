# Reliability runs of the real Linux program, in their short forms: a soak of two fake
# hours, one locale per distinct time format, time that moves under the program, hostile
# environments, and memcheck. Each starts its own X servers on free displays, so they can
# run in parallel with each other and with the end-to-end tests. The long forms are run by
# hand (docs/reliability.md).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_quorvel_reliability_env
    "QUORVEL_PROGRAM=$<TARGET_FILE:quorvel>;PYTHONDONTWRITEBYTECODE=1;QUORVEL_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/reliability-artifacts;QUORVEL_FAKETIME_ALONE=$<TARGET_FILE:faketime_alone>")

# name, unittest module, timeout in seconds
foreach(run IN ITEMS "soak;soak;120" "locales;locale_sweep;300" "time_moves;time_moves;180"
                     "hostile;hostile;180")
  list(GET run 0 name)
  list(GET run 1 module)
  list(GET run 2 timeout)
  add_test(NAME reliability_${name}
           COMMAND ${Python3_EXECUTABLE} -m unittest -v ${module}
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(reliability_${name} PROPERTIES
    TIMEOUT ${timeout}
    LABELS "reliability"
    ENVIRONMENT "${_quorvel_reliability_env}")
endforeach()

# valgrind cannot run a program built with a sanitizer (the asan preset).
find_program(QUORVEL_VALGRIND valgrind)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  message(STATUS "sanitized build: reliability_memcheck is not registered")
elseif(QUORVEL_VALGRIND)
  add_test(NAME reliability_memcheck
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/memcheck.sh $<TARGET_FILE:quorvel>)
  set_tests_properties(reliability_memcheck PROPERTIES
    TIMEOUT 300
    LABELS "reliability;memcheck"
    ENVIRONMENT "QUORVEL_MEMCHECK_DIR=${CMAKE_BINARY_DIR}/reliability-artifacts/memcheck;QUORVEL_FAKETIME_ALONE=$<TARGET_FILE:faketime_alone>")
else()
  message(STATUS "valgrind not found: reliability_memcheck is not registered")
endif()
