# Writes, one per line, the commands that check each unit of a build with clang: the build's
# own compile command with clang++ in place of its compiler and -fsyntax-only in place of
# its output, for the units whose source lies under one of the folders given. Run by
# scripts/clang-check:
#   cmake -DBUILD=<build folder> -DOUT=<file> -DCLANG=<clang++> -DFOLDERS=<a;b> -P scripts/clang-commands.cmake
file(READ "${BUILD}/compile_commands.json" units)
string(JSON count LENGTH "${units}")
math(EXPR last "${count} - 1")
set(lines "")
foreach(i RANGE ${last})
  string(JSON directory GET "${units}" ${i} directory)
  string(JSON command GET "${units}" ${i} command)
  string(JSON source GET "${units}" ${i} file)
  set(wanted FALSE)
  foreach(folder IN LISTS FOLDERS)
    string(FIND "${source}" "${folder}/" at)
    if(at EQUAL 0)
      set(wanted TRUE)
    endif()
  endforeach()
  if(NOT wanted)
    continue()
  endif()
  # "<compiler> <flags> -o <object> -c <source>": keep the flags and the source.
  # (a "^" in REGEX REPLACE matches again after each replacement, so cut the first word off)
  string(FIND "${command}" " " space)
  math(EXPR space "${space} + 1")
  string(SUBSTRING "${command}" ${space} -1 command)
  string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
  string(REGEX REPLACE " -c " " " command "${command}")
  string(APPEND lines "cd '${directory}' && '${CLANG}' -fsyntax-only ${command}\n")
endforeach()
file(WRITE "${OUT}" "${lines}")
