# Where an installed suite puts its files: programs in bin, desktop entries
# and icons where desktops look for them (share/applications, the hicolor
# icon theme), documents in share/doc/sectorix.
include(GNUInstallDirs)

# sectorix_install_program(<target> [DESKTOP])
# Installs the program; DESKTOP adds its menu entry resources/<target>.desktop
# and the program icon under the name <target>, which the entry's Icon= uses.
function(sectorix_install_program target)
  cmake_parse_arguments(arg "DESKTOP" "" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT arg_DESKTOP OR WIN32)
    return()
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/${target}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/sectorix-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${target}.png)
  endforeach()
endfunction()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/architecture.md
              ${PROJECT_SOURCE_DIR}/docs/performance.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sectorix)
