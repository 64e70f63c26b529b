# Where an installed suite puts its files, and the one call each program
# makes beside its add_executable:
#
#   sectorix_install_program(kestre [DESKTOP] DESCRIPTION "TI-99/4A disk manager"
#                            [MENU "Kestre"])
#
# It installs the program. Elsewhere than on Windows: programs in bin,
# desktop entries and icons where desktops look for them (share/applications,
# the hicolor icon theme), data in share/sectorix, documents in
# share/doc/sectorix; DESKTOP adds the program's menu entry
# resources/<target>.desktop and the program icon under the name <target>,
# which the entry's Icon= uses. On Windows: everything beside the programs
# (documents in doc), each program with its version information (DESCRIPTION
# is its description) and the "SECTORIX" icon, a windowed one also with the
# toolkit's resources; every program with the suite's manifest (the current
# common controls, per-monitor DPI awareness, long paths, the supported
# Windows versions: resources/sectorix.manifest); MENU names its shortcut in the installer's Start menu folder.
include(GNUInstallDirs)

if(WIN32)
  enable_language(RC)
  set(SECTORIX_INSTALL_BINDIR .)
  set(SECTORIX_INSTALL_DATADIR .)
  set(SECTORIX_INSTALL_DOCDIR doc)
else()
  set(SECTORIX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(SECTORIX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/sectorix)
  set(SECTORIX_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/sectorix)
endif()

set(SECTORIX_COMPANY "Marvista Consulting Ltd.")

function(sectorix_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DESKTOP" "DESCRIPTION;MENU" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "sectorix_install_program(${target}): DESCRIPTION is missing")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${SECTORIX_INSTALL_BINDIR})
  if(WIN32)
    sectorix_windows_resources(${target} "${arg_DESCRIPTION}")
    if(arg_MENU)
      set_property(GLOBAL APPEND PROPERTY SECTORIX_MENU_ENTRIES "${target}|${arg_MENU}")
    endif()
    return()
  endif()
  if(NOT arg_DESKTOP)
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

# The icon, the toolkit's resources for a windowed program, the version
# information (resources/program.rc.in).
function(sectorix_windows_resources target description)
  set(SECTORIX_RC_NAME ${target})
  set(SECTORIX_RC_DESCRIPTION "${description}")
  get_target_property(windowed ${target} WIN32_EXECUTABLE)
  if(windowed)
    set(SECTORIX_RC_TOOLKIT "#define wxUSE_NO_MANIFEST 1\n#include \"wx/msw/wx.rc\"")
  else()
    set(SECTORIX_RC_TOOLKIT "")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The icon file named in resources/sectorix.rc.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/resources)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/sectorix.rc;${PROJECT_SOURCE_DIR}/resources/sectorix.ico;${PROJECT_SOURCE_DIR}/resources/sectorix.manifest")
endfunction()

# The version and the Start menu entries for the Windows installer
# (packaging/sectorix.nsi includes the file); called once every program is
# known.
function(sectorix_write_installer_include)
  get_property(entries GLOBAL PROPERTY SECTORIX_MENU_ENTRIES)
  set(head "!define SECTORIX_VERSION \"${PROJECT_VERSION}\"\n")
  string(APPEND head "!define SECTORIX_COMPANY \"${SECTORIX_COMPANY}\"\n")
  set(add "!macro SECTORIX_SHORTCUTS\n")
  set(remove "!macro SECTORIX_REMOVE_SHORTCUTS\n")
  foreach(entry ${entries})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 name)
    string(APPEND add "  CreateShortCut \"$SMPROGRAMS\\Sectorix\\${name}.lnk\" \"$INSTDIR\\${target}.exe\"\n")
    string(APPEND remove "  Delete \"$SMPROGRAMS\\Sectorix\\${name}.lnk\"\n")
  endforeach()
  string(APPEND add "!macroend\n")
  string(APPEND remove "!macroend\n")
  file(WRITE ${PROJECT_BINARY_DIR}/installer.nsh "${head}${add}${remove}")
endfunction()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/architecture.md
              ${PROJECT_SOURCE_DIR}/docs/performance.md ${PROJECT_SOURCE_DIR}/docs/rescue.md
        DESTINATION ${SECTORIX_INSTALL_DOCDIR})
