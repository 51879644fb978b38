# embed_file(SOURCE OUTPUT SYMBOL NAMESPACE): writes OUTPUT, a C++ file that
# defines `const std::uint8_t SYMBOL[]` and `SYMBOL##Size` with SOURCE's bytes.
function(embed_file source output symbol namespace)
  file(READ ${source} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(WRITE ${output}.tmp
    "// Generated from ${source}; do not edit.\n"
    "#include <cstddef>\n#include <cstdint>\n"
    "namespace ${namespace} {\n"
    "extern const std::uint8_t ${symbol}[];\n"
    "extern const std::size_t ${symbol}Size;\n"
    "const std::uint8_t ${symbol}[] = {${bytes}};\n"
    "const std::size_t ${symbol}Size = ${size};\n}\n")
  file(COPY_FILE ${output}.tmp ${output} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
