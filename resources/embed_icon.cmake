# Writes the bytes of a file as a C++ array definition: the window icon for resources/main_icon.h.
# Run as: cmake -DINPUT=<file.bmp> -DOUTPUT=<file.cpp> -P embed_icon.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# 16 bytes to a line (CMake's regular expressions have no {n} repeat).
string(REPEAT "[0-9a-f][0-9a-f]" 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPLACE "\n" "\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.part"
  "// Generated at build time from resources/main_icon.bmp by resources/embed_icon.cmake.\n"
  "#include \"resources/main_icon.h\"\n\n"
  "const unsigned char main_icon_bmp[] = {\n    ${bytes}\n};\n"
  "const unsigned long main_icon_bmp_size = ${byte_count};\n")
file(COPY_FILE "${OUTPUT}.part" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.part")
