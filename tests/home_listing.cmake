# newexp_home_listing(HOME OUT): the names in HOME and in its folders that programs write to (.cache,
# .config, .local, .local/share, .local/state), one a line, for telling what a test run added to HOME.
function(newexp_home_listing home out)
  set(names "")
  if(IS_DIRECTORY "${home}")
    foreach(folder "" .cache/ .config/ .local/ .local/share/ .local/state/)
      file(GLOB entries LIST_DIRECTORIES true RELATIVE "${home}" "${home}/${folder}*")
      list(APPEND names ${entries})
    endforeach()
  endif()
  list(SORT names)
  list(JOIN names "\n" listing)
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()
