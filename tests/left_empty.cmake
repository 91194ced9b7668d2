# The last test of a run (see test_run.cmake). Fails, naming them, when the tests left files or folders in
# their temporary folder FOLDER (its empty home and runtime folders and tmux's empty per-user folder
# tmux-UID may stay), or when a process that the run started (one that carries NEWEXP_TEST_RUN) is still
# alive (it is ended, once named): only the tests can have made those.
#
# And the user's real HOME, for what it gained since the run started. Every process of the run has a HOME
# of its own, so only a program that finds the real one another way (the password database) can write
# there, and so can every other program of the user, which a test cannot be told from. In CI (the
# variable CI true, as CI services and .ci/run set it) nothing else writes there, and a gain fails the
# run; elsewhere, on a developer's machine where a browser or a terminal writes its settings meanwhile,
# a gain is only reported, in the test's output.
cmake_minimum_required(VERSION 3.25)
set(problems "")

file(GLOB entries LIST_DIRECTORIES true RELATIVE ${FOLDER} ${FOLDER}/*)
set(left "")
foreach(entry ${entries})
  if(entry MATCHES "^(tmux-[0-9]+|home|runtime)$" AND IS_DIRECTORY ${FOLDER}/${entry})
    file(GLOB_RECURSE inside LIST_DIRECTORIES true RELATIVE ${FOLDER} ${FOLDER}/${entry}/*)
    list(APPEND left ${inside})
  else()
    list(APPEND left ${entry})
  endif()
endforeach()
if(left)
  list(JOIN left "\n  " names)
  string(APPEND problems "The tests left these in their temporary folder ${FOLDER}:\n  ${names}\n")
endif()

# This process and its parents (ctest) carry the run's id too.
function(ancestors out)
  set(pids "")
  set(pid self)
  while(NOT pid STREQUAL "0" AND EXISTS /proc/${pid}/stat)
    file(READ /proc/${pid}/stat stat)
    string(REGEX MATCH "^([0-9]+) .*\\) [A-Za-z] ([0-9]+) " _ "${stat}")
    list(APPEND pids ${CMAKE_MATCH_1})
    set(pid ${CMAKE_MATCH_2})
  endwhile()
  set(${out} ${pids} PARENT_SCOPE)
endfunction()

# The processes of this user whose environment holds NEWEXP_TEST_RUN=<this run>, but for ANCESTORS.
function(run_processes out)
  set(pids "")
  file(GLOB environs /proc/[0-9]*/environ)
  if(environs)
    execute_process(COMMAND grep -l -s -z -x -F "NEWEXP_TEST_RUN=$ENV{NEWEXP_TEST_RUN}" ${environs}
                    OUTPUT_VARIABLE found)
    string(REGEX MATCHALL "/proc/[0-9]+/environ" found "${found}")
    foreach(file ${found})
      string(REGEX REPLACE "/proc/([0-9]+)/environ" "\\1" pid ${file})
      if(NOT pid IN_LIST ancestry)
        list(APPEND pids ${pid})
      endif()
    endforeach()
  endif()
  set(${out} ${pids} PARENT_SCOPE)
endfunction()

# Waits up to SECONDS for the run's processes to end; OUT, those still alive.
function(wait_for_run_processes seconds out)
  string(TIMESTAMP deadline "%s")
  math(EXPR deadline "${deadline} + ${seconds}")
  run_processes(alive)
  while(alive)
    string(TIMESTAMP now "%s")
    if(now GREATER deadline)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
    run_processes(alive)
  endwhile()
  set(${out} ${alive} PARENT_SCOPE)
endfunction()

if(DEFINED ENV{NEWEXP_TEST_RUN})
  ancestors(ancestry)
  # A process on its way out gets a few seconds to go.
  wait_for_run_processes(5 alive)
  if(alive)
    set(named "")
    foreach(pid ${alive})
      set(command "(ended meanwhile)")
      if(EXISTS /proc/${pid}/cmdline)
        file(STRINGS /proc/${pid}/cmdline arguments LENGTH_MINIMUM 1)
        list(JOIN arguments " " command)
      endif()
      string(APPEND named "\n  ${pid}: ${command}")
    endforeach()
    # Ended here, so that a failed run leaves nothing running either.
    execute_process(COMMAND kill -TERM ${alive} ERROR_QUIET)
    wait_for_run_processes(2 stubborn)
    if(stubborn)
      execute_process(COMMAND kill -KILL ${stubborn} ERROR_QUIET)
    endif()
    string(APPEND problems "These processes that the tests started were still alive (now ended):${named}\n")
  endif()
endif()

if(DEFINED ENV{NEWEXP_HOME_LISTING} AND EXISTS "$ENV{NEWEXP_HOME_LISTING}")
  include(${CMAKE_CURRENT_LIST_DIR}/home_listing.cmake)
  file(READ "$ENV{NEWEXP_HOME_LISTING}" before)
  newexp_home_listing("$ENV{NEWEXP_REAL_HOME}" after)
  string(REPLACE "\n" ";" before "${before}")
  string(REPLACE "\n" ";" after "${after}")
  set(gained ${after})
  if(before)
    list(REMOVE_ITEM gained ${before})
  endif()
  if(gained)
    list(JOIN gained "\n  " names)
    string(CONCAT report "The real HOME ($ENV{NEWEXP_REAL_HOME}) gained these while the tests ran "
                  "(a test wrote there, or another program of this user did):\n  ${names}\n")
    set(ci "$ENV{CI}")
    if(ci)  # true, 1, yes ... but not false, 0, no or empty
      string(APPEND problems "${report}")
    else()
      message(WARNING "${report}Not a failure outside CI: set CI=true to make it one.")
    endif()
  endif()
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
