# Each folder's library sees only the project folders it may use: its include directory is a folder of
# the build tree holding links to exactly those, so that an include of any other folder fails to build
# in the folder that made it. Dependents see what their dependencies may see (PUBLIC).
function(newexp_include_view target)
  set(view ${PROJECT_BINARY_DIR}/include-view/${target})
  foreach(folder ${ARGN})
    set(link ${view}/${folder})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${view})
endfunction()
