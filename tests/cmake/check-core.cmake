# Configures the core-check project twice: with a core library that reaches Qt Widgets through
# another library (must fail, naming the chain) and with one that does not (must succeed).
foreach(violate ON OFF)
  set(build "${WORK_DIR}/core-check-${violate}")
  file(REMOVE_RECURSE "${build}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${VELMOR_SOURCE_DIR}/tests/cmake/core-check" -B "${build}" -G Ninja
            -DVELMOR_SOURCE_DIR=${VELMOR_SOURCE_DIR} -DVIOLATE=${violate}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REGEX REPLACE "[ \t\n]+" " " errors "${errors}")   # the message comes wrapped
  if(violate)
    if(result EQUAL 0)
      message(FATAL_ERROR "A core library linking Qt Widgets was accepted:\n${output}${errors}")
    endif()
    if(NOT errors MATCHES "core library core_logic links Qt Widgets: core_logic -> middle -> Qt6::Widgets")
      message(FATAL_ERROR "The refusal does not name the chain of links:\n${errors}")
    endif()
  elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "A core library without Qt Widgets was refused:\n${output}${errors}")
  endif()
endforeach()
