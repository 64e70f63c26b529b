# The hardening Debian's dpkg-buildflags gives its packages (fortified
# functions, stack protection, read-only relocations, immediate binding), for
# the optimised native builds the package is made from. Debug, sanitizer,
# fuzz and cross builds go without: fortification needs optimisation and
# gets in the sanitizers' way.
if(WIN32 OR CMAKE_CROSSCOMPILING OR SECTORIX_SANITIZE OR SECTORIX_FUZZ)
  return()
endif()
if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  return()
endif()
find_program(SECTORIX_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT SECTORIX_DPKG_BUILDFLAGS)
  return()
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${SECTORIX_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # Only the hardening: optimisation, debug information and paths stay the
  # build type's.
  foreach(flag IN LISTS flags)
    if(NOT flag MATCHES "^(-D_FORTIFY_SOURCE|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wl,-z,)")
      continue()
    endif()
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flag})
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
endforeach()
