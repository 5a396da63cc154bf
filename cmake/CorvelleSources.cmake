# Every target names its sources one by one. A source file that lies in a target's folder
# but is in no list would be left out of the build without a word, so each folder is checked
# against its list when the project is configured: a file in neither place stops the
# configure step and names the file. (A listed file that is missing stops it as well: CMake
# cannot find the source.)
#
#   corvelle_sources(<variable> [DIRECTORY <folder>] FILES <name>... [ELSEWHERE <name>...])
# sets <variable> to the full paths of the named files in <folder> (the current source
# folder by default) after checking that every .cpp of the folder is among them or among
# the ELSEWHERE names (sources of the folder that another target builds).
function(corvelle_sources variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY" "FILES;ELSEWHERE")
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT arg_FILES)
    message(FATAL_ERROR "corvelle_sources(${variable}): no FILES given")
  endif()
  set(paths "")
  foreach(name IN LISTS arg_FILES)
    if(NOT EXISTS ${arg_DIRECTORY}/${name})
      message(FATAL_ERROR "${arg_DIRECTORY}/${name} is listed as a source but does not exist")
    endif()
    list(APPEND paths ${arg_DIRECTORY}/${name})
  endforeach()
  set(known ${paths})
  foreach(name IN LISTS arg_ELSEWHERE)
    list(APPEND known ${arg_DIRECTORY}/${name})
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS ${arg_DIRECTORY}/*.cpp)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST known)
      message(FATAL_ERROR "${file} is in no source list: add it to the list in "
        "${CMAKE_CURRENT_LIST_FILE}, or remove it")
    endif()
  endforeach()
  set(${variable} ${paths} PARENT_SCOPE)
endfunction()
