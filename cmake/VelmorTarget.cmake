include(${CMAKE_CURRENT_LIST_DIR}/VelmorOptions.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/VelmorCoreCheck.cmake)

# velmor_library(name [CORE] SOURCES ... DEPENDS ...)
# CORE: a library of plain logic that must not link Qt Widgets, checked at the end of the
# configure step (velmor_check_core_libraries).
function(velmor_library name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC velmor_options ${ARG_DEPENDS})
  if(ARG_CORE)
    velmor_mark_core(${name})
  endif()
endfunction()
