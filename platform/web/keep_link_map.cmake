# The page's link with wasm-ld's link map kept: cmake -DMAP=file -P keep_link_map.cmake -- COMMAND...
# runs the link command and writes its standard output, the map that --print-map prints, to MAP (emcc
# drops wasm-ld's --Map=FILE as a flag it does not support).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED MAP)
  message(FATAL_ERROR "keep_link_map.cmake: MAP is not set")
endif()

# The command is every argument after the "--".
set(command "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
  if(after_dashes)
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "keep_link_map.cmake: no link command after --")
endif()

execute_process(COMMAND ${command} OUTPUT_FILE "${MAP}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${MAP}")
  message(FATAL_ERROR "the link failed (${status})")
endif()
