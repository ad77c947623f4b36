# `format` lays out every C++ source by .clang-format; `format-check` fails when a source
# departs from it (and changes nothing).
find_program(CLANG_FORMAT_PROGRAM NAMES clang-format clang-format-14)
if(NOT CLANG_FORMAT_PROGRAM)
  message(STATUS "clang-format not found: no format and format-check targets")
  return()
endif()

set(VELMOR_FORMAT_SOURCES "")
foreach(folder app availability bench data documents fuzz integrations orders platform resources settings stats tests ui)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(APPEND VELMOR_FORMAT_SOURCES ${found})
endforeach()

add_custom_target(format
  COMMAND ${CLANG_FORMAT_PROGRAM} -i ${VELMOR_FORMAT_SOURCES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Formatting the C++ sources"
  VERBATIM)
add_custom_target(format-check
  COMMAND ${CLANG_FORMAT_PROGRAM} --dry-run --Werror ${VELMOR_FORMAT_SOURCES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Checking the layout of the C++ sources"
  VERBATIM)
