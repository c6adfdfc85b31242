# Fails when the folders inside a library include each other in a cycle: a file of folder A
# includes a header of folder B while some file of B, directly or through other folders,
# includes a header of A. The library's own top folder counts as one folder. Each edge left
# in a cycle is printed as "<from> -> <to> (<a file of from>: <the include>)".
#
#   cmake -DSOURCE_DIR=<root> -DLIBRARIES=webservices,component [-DTOLERATED=a/b>a,...]
#         -P CheckFolderCycles.cmake
#
# TOLERATED lists edges "<from folder>><to folder>" left out of the check (commas, so that the
# list survives a test's command line): a part that needs its owner, whose owner holds it.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LIBRARIES)
  message(FATAL_ERROR "CheckFolderCycles: SOURCE_DIR and LIBRARIES are required")
endif()
string(REPLACE "," ";" libraries "${LIBRARIES}")
string(REPLACE "," ";" tolerated "${TOLERATED}")

set(faults "")

foreach(library IN LISTS libraries)
  set(folders "")
  set(edges "")
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${library}/*.h" "${SOURCE_DIR}/${library}/*.hpp" "${SOURCE_DIR}/${library}/*.cpp")
  # The edges between the library's folders, each with the first include that makes it.
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    get_filename_component(from "${name}" DIRECTORY)
    list(APPEND folders "${from}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${library}/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
      get_filename_component(to "${header}" DIRECTORY)
      if(to STREQUAL from OR "${from}>${to}" IN_LIST tolerated)
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${from}>${to}" key)
      if(NOT DEFINED edge_${key})
        list(APPEND edges "${from}>${to}")
        string(STRIP "${line}" line)
        set(edge_${key} "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)

  # Takes away, again and again, every folder that includes no folder still left, or that no
  # folder still left includes: what remains lies on a cycle (or between two).
  set(left ${folders})
  set(removed TRUE)
  while(removed)
    set(removed FALSE)
    foreach(folder IN LISTS left)
      set(includes_left FALSE)
      set(included_by_left FALSE)
      foreach(edge IN LISTS edges)
        string(REPLACE ">" ";" ends "${edge}")
        list(GET ends 0 from)
        list(GET ends 1 to)
        if(from STREQUAL folder AND to IN_LIST left)
          set(includes_left TRUE)
        endif()
        if(to STREQUAL folder AND from IN_LIST left)
          set(included_by_left TRUE)
        endif()
      endforeach()
      if(NOT includes_left OR NOT included_by_left)
        list(REMOVE_ITEM left "${folder}")
        set(removed TRUE)
      endif()
    endforeach()
  endwhile()

  foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" ends "${edge}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    if(from IN_LIST left AND to IN_LIST left)
      string(MAKE_C_IDENTIFIER "${edge}" key)
      list(APPEND faults "${from} -> ${to} (${edge_${key}})")
    endif()
  endforeach()
  list(LENGTH folders folder_count)
  list(LENGTH edges edge_count)
  message(STATUS "${library}: ${folder_count} folders, ${edge_count} edges between them")
endforeach()

if(faults)
  list(LENGTH faults fault_count)
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  message(FATAL_ERROR "${fault_count} includes between folders lie on a cycle (${LIBRARIES})")
endif()
message(STATUS "The folders of ${LIBRARIES} include each other without a cycle")
