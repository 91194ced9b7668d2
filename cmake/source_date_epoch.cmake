# SOURCE_DATE_EPOCH, the time that packages and release archives give their files, so that the same
# commit makes the same bytes at any time: the variable's own value where it is set, else the time of
# the last commit, else (a source archive, which has no history) the time that git archive wrote into
# packaging/source_date_epoch.

# Sets `out` to whether `source_dir` is a clone of its own (a source archive unpacked inside another
# repository is not).
function(newexp_is_clone source_dir out)
  set(clone FALSE)
  find_program(NEWEXP_GIT_PROGRAM git)
  if(NEWEXP_GIT_PROGRAM)
    execute_process(COMMAND ${NEWEXP_GIT_PROGRAM} -C ${source_dir} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(top)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" source_dir)
      if(top STREQUAL source_dir)
        set(clone TRUE)
      endif()
    endif()
  endif()
  set(${out} ${clone} PARENT_SCOPE)
endfunction()

# Sets `out` to the time in seconds since 1970, or to nothing where none is known.
function(newexp_source_date_epoch source_dir out)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  newexp_is_clone(${source_dir} clone)
  if(epoch STREQUAL "" AND clone)
    execute_process(COMMAND ${NEWEXP_GIT_PROGRAM} -C ${source_dir} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(epoch STREQUAL "" AND EXISTS ${source_dir}/packaging/source_date_epoch)
    file(STRINGS ${source_dir}/packaging/source_date_epoch epoch LIMIT_COUNT 1)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch "")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()
