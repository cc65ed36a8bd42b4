# Writes the bytes of the window icon's PNG files as C++ arrays and their table (resources/main_icon.h).
# Run as: cmake "-DINPUTS=<a.png>|<b.png>|..." -DOUTPUT=<file.cpp> -P embed_icon.cmake
# SPDX-License-Identifier: MIT
string(REPLACE "|" ";" inputs "${INPUTS}")
set(arrays "")
set(table "")
set(count 0)
foreach(input ${inputs})
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  # 16 bytes to a line (CMake's regular expressions have no {n} repeat).
  string(REPEAT "[0-9a-f][0-9a-f]" 16 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPLACE "\n" "\n    " bytes "${bytes}")
  get_filename_component(size_folder "${input}" DIRECTORY)
  get_filename_component(size_folder "${size_folder}" DIRECTORY)
  get_filename_component(size_folder "${size_folder}" NAME)
  string(APPEND arrays "// ${size_folder}\nconst uint8_t icon_${count}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    {icon_${count}, ${byte_count}},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE "${OUTPUT}.part"
  "// Generated at build time from the grown icon's PNG files by resources/embed_icon.cmake.\n"
  "#include \"resources/main_icon.h\"\n\n"
  "namespace {\n\n${arrays}}  // namespace\n\n"
  "const IconImage main_icon_images[] = {\n${table}};\n"
  "const size_t main_icon_image_count = ${count};\n")
file(COPY_FILE "${OUTPUT}.part" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.part")
