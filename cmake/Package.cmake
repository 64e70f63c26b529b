# `cpack -G DEB` in the build folder makes a Debian package of the installed
# suite; the shared libraries the programs link decide its dependencies.
if(WIN32)
  return()
endif()

# The maker's addresses live in one place, the contact settings.
set(contact_header ${PROJECT_SOURCE_DIR}/app/contact.h)
if(EXISTS ${contact_header})
  file(READ ${contact_header} contact)
endif()
string(REGEX MATCH "kSupportEmail = \"([^\"]+)\"" found "${contact}")
set(support_email ${CMAKE_MATCH_1})
string(REGEX MATCH "kMakerWebAddress = \"([^\"]+)\"" found "${contact}")
set(maker_web_address ${CMAKE_MATCH_1})
if(NOT support_email OR NOT maker_web_address)
  message(FATAL_ERROR "cmake/Package.cmake takes the package's maintainer and homepage from "
                      "kSupportEmail and kMakerWebAddress in ${contact_header}, which has none")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sectorix)
set(CPACK_PACKAGE_VENDOR Sectorix)
set(CPACK_PACKAGE_CONTACT "Sectorix <${support_email}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read, write and format the floppy disks of other machines")
# Sizes in words: CPack does not escape quotes in what it writes out.
set(CPACK_PACKAGE_DESCRIPTION "Sectorix reads, writes, formats and examines the floppy disks\n\
of vintage home and business computers, music samplers and industrial\n\
controllers, in 3.5-inch, 5.25-inch and 8-inch sizes. Away from Windows its\n\
programs work on emulated drives that hold disk images; sectorix-drive puts\n\
media in them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${maker_web_address})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
