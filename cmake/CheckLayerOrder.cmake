# Fails when a library reaches up the stack: a header or source file of one library folder
# that includes a header of a library above it, or a CMakeLists.txt of that folder that links
# a library above it. Each such dependency is printed as "<file>: <what it names>".
#
#   cmake -DSOURCE_DIR=<root> -DLAYERS=platform,model,... -P CheckLayerOrder.cmake
#
# LAYERS lists the library folders from the bottom of the stack up (commas, so that the list
# survives a test's command line). A layer may be a folder inside another one ("app/cupom"
# below "app"): its files belong to it rather than to the outer folder, and it may include
# nothing of the outer folder outside itself.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayerOrder: SOURCE_DIR and LAYERS are required")
endif()
string(REPLACE "," ";" layers "${LAYERS}")
list(LENGTH layers layer_count)

set(faults "")

# Sets `out` to the layer that owns `path` (relative to the root): the innermost listed
# folder it lies in, or empty.
function(owning_layer path out)
  set(owner "")
  foreach(layer IN LISTS layers)
    string(FIND "${path}" "${layer}/" position)
    string(LENGTH "${layer}" length)
    string(LENGTH "${owner}" owner_length)
    if(position EQUAL 0 AND length GREATER owner_length)
      set(owner "${layer}")
    endif()
  endforeach()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# Appends to `faults` every include in `file` of a folder listed in `above`.
function(check_includes file above)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z0-9_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" path "${line}")
    owning_layer("${path}" folder)
    if(NOT folder STREQUAL "" AND folder IN_LIST above)
      string(STRIP "${line}" line)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      list(APPEND faults "${name}: ${line}")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

# Appends to `faults` every library of `above` that `file` links, reading only the arguments
# of the calls that declare a library's dependencies (a comment may name any layer).
function(check_links file above)
  file(READ "${file}" text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "(quiravel_subsystem|target_link_libraries)[ \t]*\\([^)]*\\)" calls "${text}")
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
  foreach(call IN LISTS calls)
    string(REGEX MATCHALL "[A-Za-z0-9_:]+" words "${call}")
    foreach(word IN LISTS words)
      if(word IN_LIST above)
        list(APPEND faults "${name}: links ${word}")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(rank 0)
foreach(layer IN LISTS layers)
  math(EXPR next "${rank} + 1")
  set(above "")
  if(next LESS layer_count)
    list(SUBLIST layers ${next} -1 above)
  endif()
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.hpp" "${SOURCE_DIR}/${layer}/*.cpp")
  file(GLOB_RECURSE cmake_files LIST_DIRECTORIES false "${SOURCE_DIR}/${layer}/CMakeLists.txt")
  # A file inside a layer nested in this one is checked as that layer's.
  foreach(file IN LISTS sources cmake_files)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    owning_layer("${name}" owner)
    if(NOT owner STREQUAL layer)
      list(REMOVE_ITEM sources "${file}")
      list(REMOVE_ITEM cmake_files "${file}")
    endif()
  endforeach()
  foreach(source IN LISTS sources)
    check_includes("${source}" "${above}")
  endforeach()
  foreach(cmake_file IN LISTS cmake_files)
    check_links("${cmake_file}" "${above}")
  endforeach()
  set(rank ${next})
endforeach()

if(faults)
  list(LENGTH faults fault_count)
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  message(FATAL_ERROR "${fault_count} dependencies reach up the stack (${LAYERS})")
endif()
message(STATUS "No library depends on one above it (${LAYERS})")
