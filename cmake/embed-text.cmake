# Writes OUTPUT, a C++ source that defines the bytes of INPUT as
#   extern const char SYMBOL[];  extern const std::size_t SYMBOL_size;
# (without a terminating zero in the count). A missing INPUT gives an empty
# array: the program is then built without that data.
#   cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed-text.cmake
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" bytes HEX)
else()
  set(bytes "")
endif()
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed-text.cmake; do not edit.\n"
  "#include <cstddef>\n"
  "namespace vistrak {\n"
  "extern const char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}_size;\n"
  "const char ${SYMBOL}[] = {\n${bytes}0};\n"
  "const std::size_t ${SYMBOL}_size = ${size};\n"
  "}  // namespace vistrak\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
