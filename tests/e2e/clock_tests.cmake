# The clock's own end-to-end tests: the real quorvel in private X servers (Xvfb, openbox),
# with a fake wall clock from libfaketime. Each file is one ctest test, so they can run in
# parallel; every test class starts its own X server on a free display.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

foreach(theme IN ITEMS time clicks window timer exit monitors start keys input_method clipboard)
  add_test(NAME e2e_clock_${theme}
           COMMAND ${Python3_EXECUTABLE} -m unittest -v test_clock_${theme}
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  # Failure screenshots go to the build directory; no bytecode lands in the sources.
  set_tests_properties(e2e_clock_${theme} PROPERTIES
    TIMEOUT 240
    ENVIRONMENT "QUORVEL_PROGRAM=$<TARGET_FILE:quorvel>;PYTHONDONTWRITEBYTECODE=1;QUORVEL_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts;QUORVEL_ERRORBOX_PROBE=$<TARGET_FILE:errorbox_probe>;QUORVEL_XRECORDER=$<TARGET_FILE:xrecorder>;QUORVEL_REFUSE_TIMERS=$<TARGET_FILE:refuse_timers>;QUORVEL_HIDE_XINERAMA=$<TARGET_FILE:hide_xinerama>;QUORVEL_RANDR_1_4=$<TARGET_FILE:randr_1_4>;QUORVEL_FAIL_PAINT=$<TARGET_FILE:fail_paint>;QUORVEL_HIDE_LIBRARIES=$<TARGET_FILE:hide_libraries>;QUORVEL_STOP_AFTER_MAP=$<TARGET_FILE:stop_after_map>;QUORVEL_FAKETIME_ALONE=$<TARGET_FILE:faketime_alone>;QUORVEL_SMALL_REQUESTS=$<TARGET_FILE:small_requests>;QUORVEL_OWN_ERRORS=$<TARGET_FILE:own_errors>")
endforeach()

# The window under real desktops (tests/e2e/test_desktops.py): the bare X server, mutter
# and xfwm4 here; scripts/test-desktops.sh runs every desktop of its table.
add_test(NAME e2e_desktops
         COMMAND ${Python3_EXECUTABLE} -m unittest -v test_desktops
         WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e_desktops PROPERTIES
  TIMEOUT 300
  LABELS desktop
  ENVIRONMENT "QUORVEL_PROGRAM=$<TARGET_FILE:quorvel>;PYTHONDONTWRITEBYTECODE=1;QUORVEL_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
