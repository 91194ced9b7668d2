# newexp_test_run_folder(FOLDER): every test run of this build directory gets the temporary folder FOLDER
# of its own, emptied when ctest starts, and every process a test starts works inside it: TMPDIR,
# GoogleTest's TEST_TMPDIR, tmux's TMUX_TMPDIR, HOME and the XDG folders, with Mesa's shader cache off.
# Every such process also carries NEWEXP_TEST_RUN, an id of the run. The last test,
# temporary_folder_left_empty (left_empty.cmake), checks that the tests left nothing in FOLDER, that
# none of the processes they started is still alive, and that the user's real HOME gained nothing: in CI
# a gain fails it, elsewhere it is reported (other programs of the user write there meanwhile).
# Tests that use FOLDER require the fixture "temporary_folder".
function(newexp_test_run_folder folder)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/temporary_folder.cmake)
  set(home_listing ${CMAKE_CURRENT_BINARY_DIR}/home_at_start.txt)
  set(home ${folder}/home)
  file(WRITE ${include_file} "\
file(REMOVE_RECURSE \"${folder}\")
file(MAKE_DIRECTORY \"${home}\" \"${folder}/runtime\")
file(CHMOD \"${folder}/runtime\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT DEFINED ENV{NEWEXP_REAL_HOME})
  set(ENV{NEWEXP_REAL_HOME} \"\$ENV{HOME}\")
endif()
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/home_listing.cmake\")
newexp_home_listing(\"\$ENV{NEWEXP_REAL_HOME}\" listing)
file(WRITE \"${home_listing}\" \"\${listing}\")
set(ENV{NEWEXP_HOME_LISTING} \"${home_listing}\")
string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef run)
set(ENV{NEWEXP_TEST_RUN} \"\${run}\")
set(ENV{TMPDIR} \"${folder}\")
set(ENV{TEST_TMPDIR} \"${folder}\")
set(ENV{TMUX_TMPDIR} \"${folder}\")
set(ENV{HOME} \"${home}\")
set(ENV{XDG_CONFIG_HOME} \"${home}/.config\")
set(ENV{XDG_CACHE_HOME} \"${home}/.cache\")
set(ENV{XDG_DATA_HOME} \"${home}/.local/share\")
set(ENV{XDG_STATE_HOME} \"${home}/.local/state\")
set(ENV{XDG_RUNTIME_DIR} \"${folder}/runtime\")
set(ENV{MESA_SHADER_CACHE_DISABLE} true)
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  add_test(NAME temporary_folder_left_empty
           COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/left_empty.cmake)
  # Alone, so that no test still at work has its files or processes there.
  set_tests_properties(temporary_folder_left_empty PROPERTIES FIXTURES_CLEANUP temporary_folder RUN_SERIAL ON)
endfunction()
