# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
# The posix-threads variant is preferred: it has std::mutex and std::thread
# on every compiler version Debian ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SECTORIX_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(SECTORIX_MINGW_CXX NAMES ${SECTORIX_MINGW_TRIPLE}-g++-posix ${SECTORIX_MINGW_TRIPLE}-g++ REQUIRED)
find_program(SECTORIX_MINGW_CC NAMES ${SECTORIX_MINGW_TRIPLE}-gcc-posix ${SECTORIX_MINGW_TRIPLE}-gcc)
find_program(SECTORIX_MINGW_RC NAMES ${SECTORIX_MINGW_TRIPLE}-windres)

set(CMAKE_CXX_COMPILER ${SECTORIX_MINGW_CXX})
if(SECTORIX_MINGW_CC)
  set(CMAKE_C_COMPILER ${SECTORIX_MINGW_CC})
endif()
if(SECTORIX_MINGW_RC)
  set(CMAKE_RC_COMPILER ${SECTORIX_MINGW_RC})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${SECTORIX_MINGW_TRIPLE})
# wx for MSW lies outside that root (scripts/wx-msw.sh builds it into a
# cache): the prefix of the wx-config given is searched as a root too.
if(wxWidgets_CONFIG_EXECUTABLE)
  get_filename_component(SECTORIX_WX_PREFIX ${wxWidgets_CONFIG_EXECUTABLE} DIRECTORY)
  get_filename_component(SECTORIX_WX_PREFIX ${SECTORIX_WX_PREFIX} DIRECTORY)
  list(APPEND CMAKE_FIND_ROOT_PATH ${SECTORIX_WX_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their runtime rather than needing the MinGW DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# -O2, not -O3: at -O3 GCC 12 warns of overlapping copies inside
# std::string::assign (a false -Wrestrict, which warnings-as-errors stops on).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the Release build")
