# Runs one fuzz target for SECONDS on a fresh copy of its seed corpus SEEDS, in WORK, and
# fails if it finds an input that crashes it or breaks a property. The committed corpus is
# never written to: new inputs go to the copy, crash inputs to WORK/artifacts. DICT, if
# given, is a libFuzzer dictionary of the input's words.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/artifacts")
file(COPY "${SEEDS}/" DESTINATION "${WORK}/corpus")
set(dictionary "")
if(DICT)
  set(dictionary "-dict=${DICT}")
endif()
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -print_final_stats=1 ${dictionary}
          "-artifact_prefix=${WORK}/artifacts/" "${WORK}/corpus"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(GLOB found "${WORK}/artifacts/*")
  message(FATAL_ERROR "${FUZZER} failed (${status}); the input that broke it: ${found}\n"
                      "Run it again with: ${FUZZER} ${found}")
endif()
