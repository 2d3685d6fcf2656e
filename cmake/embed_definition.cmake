# Writes OUTPUT, a C++ source that embeds the window definition INPUT for class CLASS, so
# the program carries its definition and reads no files at run time.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from ${name}; edit that file instead.
#include \"app/stored_definitions.h\"

namespace {
constexpr char kText[] = {${bytes}};
constexpr ui::StoredDefinition kDefinitions[] = {
    {\"${CLASS}\", \"${name}\", {kText, sizeof kText}},
};
}  // namespace

std::span<const ui::StoredDefinition> storedDefinitions() { return kDefinitions; }
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
