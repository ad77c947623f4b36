# The fuzz target of fuzz/ is built with clang as a project of its own, and a test runs it for
# VELMOR_FUZZ_SECONDS on the seed answers. Without clang there is neither.
if(NOT VELMOR_FUZZ)
  return()
endif()
find_program(VELMOR_CLANGXX NAMES clang++ clang++-14)
if(NOT VELMOR_CLANGXX)
  message(STATUS "clang++ not found: no fuzz target")
  return()
endif()

include(ExternalProject)
set(VELMOR_FUZZ_BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(velmor_fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
  BINARY_DIR ${VELMOR_FUZZ_BINARY_DIR}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VELMOR_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER} -DVELMOR_WERROR=${VELMOR_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VELMOR_FUZZ_BINARY_DIR}/fuzz_channel_answers)

# New inputs go to a folder of the build; the seeds in the source tree are only read.
set(VELMOR_FUZZ_CORPUS ${CMAKE_BINARY_DIR}/fuzz-corpus)
file(MAKE_DIRECTORY ${VELMOR_FUZZ_CORPUS})
add_test(NAME fuzz_channel_answers
  COMMAND ${VELMOR_FUZZ_BINARY_DIR}/fuzz_channel_answers -max_total_time=${VELMOR_FUZZ_SECONDS} -max_len=65536
          -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -dict=${PROJECT_SOURCE_DIR}/fuzz/answers.dict
          ${VELMOR_FUZZ_CORPUS} ${PROJECT_SOURCE_DIR}/fuzz/corpus)
set_tests_properties(fuzz_channel_answers PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
