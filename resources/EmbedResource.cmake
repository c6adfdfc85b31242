# cmake -DINPUT=<file> -DOUTPUT=<file.inc> -DSYMBOL=<name> -P EmbedResource.cmake
# Writes the bytes of INPUT as the body of a C++ character array named SYMBOL (followed by
# a terminating zero that is not counted in SYMBOLSize), so a data file travels inside the
# program and needs no file beside it.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# 32 bytes to a line keeps the generated file readable.
string(REPEAT "[0-9a-f][0-9a-f]" 32 line_of_bytes)
string(REGEX REPLACE "(${line_of_bytes})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "inline constexpr char ${SYMBOL}[${size} + 1] = {\n${bytes}'\\0'};\n"
  "inline constexpr unsigned long ${SYMBOL}Size = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
