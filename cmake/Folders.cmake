# A library's headers reach only the targets that link it. Every library is
# exposed through a directory of its own in the build tree that holds
# nothing but links to the headers it owns, so that `#include
# "formats/catalog.h"` finds its file only where sx_formats (or a library
# that passes it on) is linked. A library owns the headers of its folder,
# not those of the folders nested in it (`ui/wx/` is sx_ui_wx's, not
# sx_ui's); where one folder holds several libraries, each names its own.
# The layer test (tests/layers) checks the arrows themselves.
#
#   sectorix_folder(<target> <folder> [PUBLIC|PRIVATE|INTERFACE]
#                   [HEADERS <file>...] [EXCEPT <file>...])
#
# <folder> is relative to the repository root ("ui", "cli/drive"); the scope
# is PUBLIC unless given. HEADERS: only these files of the folder; EXCEPT:
# every header of the folder but these (another library's). A header
# exposed beyond its target (PUBLIC, INTERFACE) has one owner: exposing it
# from a second library is an error at configuration.
function(sectorix_folder target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "HEADERS;EXCEPT")
  set(scope PUBLIC)
  if(arg_UNPARSED_ARGUMENTS)
    list(GET arg_UNPARSED_ARGUMENTS 0 scope)
  endif()
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  if(arg_HEADERS)
    set(headers ${arg_HEADERS})
  else()
    file(GLOB paths CONFIGURE_DEPENDS ${source}/*.h)
    set(headers)
    foreach(path ${paths})
      get_filename_component(name ${path} NAME)
      list(APPEND headers ${name})
    endforeach()
    if(arg_EXCEPT)
      list(REMOVE_ITEM headers ${arg_EXCEPT})
    endif()
  endif()
  string(REPLACE "/" "_" key "${folder}")
  set(root ${PROJECT_BINARY_DIR}/folders/${target}/${key})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(name ${headers})
    if(NOT EXISTS ${source}/${name})
      message(FATAL_ERROR "${target} exposes ${folder}/${name}, which does not exist")
    endif()
    if(NOT scope STREQUAL "PRIVATE")
      get_property(owner GLOBAL PROPERTY SECTORIX_OWNER_${folder}/${name})
      if(owner AND NOT owner STREQUAL target)
        message(FATAL_ERROR "${folder}/${name} is exposed by both ${owner} and ${target}")
      endif()
      set_property(GLOBAL PROPERTY SECTORIX_OWNER_${folder}/${name} ${target})
    endif()
    file(CREATE_LINK ${source}/${name} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
