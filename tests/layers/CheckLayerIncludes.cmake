# cmake -DCOMPILER=... -DINCLUDES=<folder> -DWORK=<folder> -DCASES=<list>
#       -DIMPLICIT=<the compiler's own include folders> -P CheckLayerIncludes.cmake
# Compiles, for each case, a file holding the one include with the library's
# include folders, and fails on the first case that does not turn out as
# the table says.  A refused include must fail because the header is not
# found, not for any other fault of the probe.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(faults 0)
set(index 0)
foreach(entry IN LISTS CASES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 library)
  list(GET fields 1 header)
  list(GET fields 2 expected)
  file(STRINGS ${INCLUDES}/${library}.txt folders)
  list(REMOVE_DUPLICATES folders)
  # Given again with -I, the compiler's own folders would come before its
  # C++ library's wrappers and break them; it searches them anyway.
  list(REMOVE_ITEM folders ${IMPLICIT})
  set(flags)
  foreach(folder IN LISTS folders)
    list(APPEND flags -I${folder})
  endforeach()
  math(EXPR index "${index} + 1")
  set(probe ${WORK}/probe${index}.cpp)
  if(header MATCHES "/")
    file(WRITE ${probe} "#include \"${header}\"\n")
  else()
    file(WRITE ${probe} "#include <${header}>\n")
  endif()
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fPIC -fsyntax-only ${flags} ${probe}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  string(FIND "${output}" "${header}: No such file or directory" missing)
  if(expected STREQUAL "builds" AND NOT status EQUAL 0)
    message(SEND_ERROR "ravik_${library} cannot include ${header}, which it links:\n${output}")
    math(EXPR faults "${faults} + 1")
  elseif(expected STREQUAL "refused" AND (status EQUAL 0 OR missing EQUAL -1))
    message(SEND_ERROR "ravik_${library} must not see ${header} (status ${status}):\n${output}")
    math(EXPR faults "${faults} + 1")
  else()
    message(STATUS "ravik_${library}: ${header} ${expected}")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) break the layers")
endif()
