# Makes the sounds again into a scratch folder and compares them with the build's, file by
# file: the generator must give the same bytes on every run.
#   cmake -DTOOL=<make_sounds> -DBUILT=<folder> -DSCRATCH=<folder> -DSOUNDS="a;b" -P CheckSounds.cmake
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${TOOL}" "${SCRATCH}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed: ${rc}")
endif()
foreach(sound IN LISTS SOUNDS)
  if(NOT EXISTS "${BUILT}/${sound}.wav")
    message(FATAL_ERROR "${BUILT}/${sound}.wav: not made by the build")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/${sound}.wav" "${BUILT}/${sound}.wav"
    RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${sound}.wav: a second run gave other bytes")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
