# Writes a C++ source that holds files as byte arrays, for pictures that a
# program carries inside itself. Run as a script:
#   cmake -DOUT=<file.cpp> -DHEADER=<include> -DNAMESPACE=<ns> -DFILES=<a|b> -P EmbedFiles.cmake
# The source defines kEmbeddedFiles (name, data, size) and kEmbeddedFileCount
# as declared in HEADER.
set(body "// Written by cmake/EmbedFiles.cmake; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\nnamespace {\n")
set(table "")
set(index 0)
string(REPLACE "|" ";" files "${FILES}")
foreach(file ${files})
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  get_filename_component(name ${file} NAME)
  string(APPEND body "const unsigned char file${index}[] = {\n${bytes}};\n")
  string(APPEND table "    {\"${name}\", file${index}, sizeof file${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst EmbeddedFile kEmbeddedFiles[] = {\n${table}};\nconst std::size_t kEmbeddedFileCount = ${index};\n\n}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT}.tmp "${body}")
file(RENAME ${OUT}.tmp ${OUT})
