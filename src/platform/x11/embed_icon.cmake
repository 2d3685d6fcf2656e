# Writes OUTPUT, a header holding the XPM image INPUT as `kIconXpm`, const-correct for
# C++ whatever the drawing program declared.
file(READ "${INPUT}" xpm)
string(REGEX REPLACE "static[^[{]*\\[\\]" "static const char* const kIconXpm[]" xpm "${xpm}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from ${name}; edit that file instead.\n${xpm}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
