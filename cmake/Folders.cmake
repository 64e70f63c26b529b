# A folder's headers reach only the targets that link its library. Every
# folder is exposed through a directory of its own in the build tree that
# holds nothing but a link to the folder, so that `#include "formats/catalog.h"`
# finds its file only where sx_formats (or a library that passes it on) is
# linked. The layer test (tests/layers) checks the arrows themselves.
#
#   sectorix_folder(<target> <folder> [PUBLIC|PRIVATE|INTERFACE])
#
# <folder> is relative to the repository root ("ui", "cli/drive"); the scope
# is PUBLIC unless given.
function(sectorix_folder target folder)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  string(REPLACE "/" "_" key "${folder}")
  set(root ${PROJECT_BINARY_DIR}/folders/${key})
  set(link ${root}/${folder})
  if(NOT EXISTS ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
