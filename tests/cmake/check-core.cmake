# Configures the core-check project three times: with a core library that reaches Qt Widgets
# through another library, with a core source that includes a widget header through a header of
# its own (both must fail, naming the chain), and with neither (must succeed).
foreach(violate LINK INCLUDE OFF)
  set(build "${WORK_DIR}/core-check-${violate}")
  file(REMOVE_RECURSE "${build}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${VELMOR_SOURCE_DIR}/tests/cmake/core-check" -B "${build}" -G Ninja
            -DVELMOR_SOURCE_DIR=${VELMOR_SOURCE_DIR} -DVIOLATE=${violate}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REGEX REPLACE "[ \t\n]+" " " errors "${errors}")   # the message comes wrapped
  if(violate STREQUAL "LINK")
    set(expected "core library core_logic links Qt Widgets: core_logic -> middle -> Qt6::Widgets")
  elseif(violate STREQUAL "INCLUDE")
    set(expected "core library core_rules includes a widget header: logic/Breach.cpp -> look/Look.h -> QPushButton")
  endif()
  if(NOT violate STREQUAL "OFF")
    if(result EQUAL 0)
      message(FATAL_ERROR "A core library reaching Qt Widgets (${violate}) was accepted:\n${output}${errors}")
    endif()
    if(NOT errors MATCHES "${expected}")
      message(FATAL_ERROR "The refusal does not name the chain:\n${errors}")
    endif()
  elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "A core library without Qt Widgets was refused:\n${output}${errors}")
  endif()
endforeach()
