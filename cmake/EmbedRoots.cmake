# Writes the C++ table of the roots listed in a manifest, each file's bytes
# compiled in (cmake -P; MANIFEST, DIR and OUT given with -D).
# Manifest lines: generation<TAB>file<TAB>sha256; '#' starts a comment.
foreach(var MANIFEST DIR OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedRoots.cmake needs -D${var}=...")
  endif()
endforeach()

file(STRINGS "${MANIFEST}" lines)
set(arrays "")
set(rows "")
set(index 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([12])\t([A-Za-z0-9._-]+)\t([0-9a-f]+)$")
    message(FATAL_ERROR "${MANIFEST}: not 'generation<TAB>file<TAB>sha256': ${line}")
  endif()
  set(generation ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  set(sha ${CMAKE_MATCH_3})
  string(LENGTH "${sha}" sha_length)
  if(NOT sha_length EQUAL 64)
    message(FATAL_ERROR "${MANIFEST}: the SHA-256 of ${name} is not 64 hex digits")
  endif()
  if(NOT EXISTS "${DIR}/${name}")
    message(FATAL_ERROR "${MANIFEST}: ${DIR}/${name} does not exist")
  endif()
  file(READ "${DIR}/${name}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const std::uint8_t kRoot${index}[] = {\n    ${bytes}\n};\n")
  string(APPEND rows "    {${generation}, \"${name}\", kRoot${index}, \"${sha}\"},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "${MANIFEST} lists no root")
endif()

set(text "// Generated from ${MANIFEST} by cmake/EmbedRoots.cmake; never edit.
#include \"uTrustAnchors.h\"

namespace {

${arrays}
const TBuiltInAnchor kAnchors[] = {
${rows}};

} // namespace

std::span<const TBuiltInAnchor> BuiltInAnchors()
{
    return kAnchors;
}
")
file(WRITE "${OUT}" "${text}")
