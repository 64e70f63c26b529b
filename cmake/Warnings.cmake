# Warnings in project code; wx and gtest come in as system headers. They are
# errors with SECTORIX_WERROR, which the project's scripts and CI turn on; a
# packager's plain build only shows them, since a newer compiler may warn
# where this one does not.
option(SECTORIX_WERROR "Treat warnings in project code as errors" OFF)

function(sectorix_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${SECTORIX_WERROR}>:/WX>)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                                           $<$<BOOL:${SECTORIX_WERROR}>:-Werror>)
  # GCC 12 reports overlapping copies inside libstdc++'s string code at -O3
  # that cannot happen; AddressSanitizer checks real overlaps at run time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
