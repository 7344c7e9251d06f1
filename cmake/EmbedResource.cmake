# Writes a C++ source that links a file into a program as a resource of a numeric
# type and a name (keel/Resource.h), for the platforms whose executables carry no
# resources of their own. Run as a script:
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DTYPE=100 -DNAME=STREAM0 -P EmbedResource.cmake
foreach(var INPUT OUTPUT TYPE NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedResource.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
if(hexLength EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
# Sixteen bytes per line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
string(MAKE_C_IDENTIFIER "${NAME}_${TYPE}" symbol)

file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} by cmake/EmbedResource.cmake; do not edit.
#include \"keel/Resource.h\"

namespace {

alignas(8) const uint8_t Resource_${symbol}[] = {
    ${bytes}
};

[[maybe_unused]] const bool Registered_${symbol} =
    (keel::RegisterResource(${TYPE}, \"${NAME}\", Resource_${symbol}), true);

} // namespace
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
