# Fails, naming them, when the tests left files or folders in their temporary folder FOLDER.
file(GLOB left RELATIVE ${FOLDER} ${FOLDER}/*)
if(left)
  list(JOIN left "\n  " names)
  message(FATAL_ERROR "The tests left these in their temporary folder ${FOLDER}:\n  ${names}")
endif()
