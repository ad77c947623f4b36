# Shared compile settings: warnings and the optional sanitizers, applied per target.
add_library(velmor_options INTERFACE)
# GCC 12 reports members left out of a designated initializer as missing; they take their defaults.
target_compile_options(velmor_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(VELMOR_SANITIZE)
  target_compile_options(velmor_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(velmor_options INTERFACE -fsanitize=address,undefined)
endif()

# velmor_library(name SOURCES ... DEPENDS ...)
function(velmor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC velmor_options ${ARG_DEPENDS})
endfunction()
