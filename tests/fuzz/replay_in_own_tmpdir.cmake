# Runs a fuzz target's replay of its corpus with TMPDIR set to a fresh folder of its own, and fails
# when the replay fails or leaves anything in that folder: the files a target writes for its reader
# go with the process.
#   cmake -D TMPDIR_FOR_REPLAY=<folder> [-D PLANT_LEFT_FOLDER=<name>] -P replay_in_own_tmpdir.cmake -- <target> <arguments>...
set(command "")
set(collect FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(collect)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(collect TRUE)
  endif()
endforeach()
if(NOT command OR NOT TMPDIR_FOR_REPLAY)
  message(FATAL_ERROR "usage: cmake -D TMPDIR_FOR_REPLAY=<folder> -P replay_in_own_tmpdir.cmake -- <command>")
endif()

file(REMOVE_RECURSE "${TMPDIR_FOR_REPLAY}")
file(MAKE_DIRECTORY "${TMPDIR_FOR_REPLAY}")
# With PLANT_LEFT_FOLDER: a scratch folder that a stopped run of a process no longer running left.
if(PLANT_LEFT_FOLDER)
  file(WRITE "${TMPDIR_FOR_REPLAY}/${PLANT_LEFT_FOLDER}/left.bin" "left")
endif()
set(ENV{TMPDIR} "${TMPDIR_FOR_REPLAY}")
execute_process(COMMAND ${command} RESULT_VARIABLE result)
file(GLOB left RELATIVE "${TMPDIR_FOR_REPLAY}" "${TMPDIR_FOR_REPLAY}/*")
file(REMOVE_RECURSE "${TMPDIR_FOR_REPLAY}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the replay failed: ${result}")
endif()
if(left)
  message(FATAL_ERROR "the replay left ${left} in TMPDIR")
endif()
