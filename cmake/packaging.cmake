# Release packages with cpack: a .deb and a .tar.gz of the Linux build, a .zip
# of the Windows build. Each holds the two programs, the README, the licence,
# the manual pages (as pages on Linux, rendered to plain text for Windows)
# and the README's example: demo.cmd with the demo.out it converts.
include(GNUInstallDirs)

if(WIN32)
  set(ROMCAST_DOC_DIR .)
  set(ROMCAST_EXAMPLE_DIR example)
else()
  set(ROMCAST_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
  set(ROMCAST_EXAMPLE_DIR ${CMAKE_INSTALL_DOCDIR}/example)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${ROMCAST_DOC_DIR})

# The example's input, made by the fixture generator (under Wine for Windows).
set(ROMCAST_DEMO_OUT ${PROJECT_BINARY_DIR}/package/demo.out)
add_custom_command(OUTPUT ${ROMCAST_DEMO_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:make_demo> ${ROMCAST_DEMO_OUT}
  DEPENDS make_demo
  COMMENT "Making the example's demo.out")
add_custom_target(package_demo ALL DEPENDS ${ROMCAST_DEMO_OUT})
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo.cmd ${ROMCAST_DEMO_OUT}
        DESTINATION ${ROMCAST_EXAMPLE_DIR})

if(WIN32)
  # Windows has no man: the pages go into the package as plain text.
  find_program(ROMCAST_GROFF groff REQUIRED)
  foreach(page romcast hdrpatch)
    set(text ${PROJECT_BINARY_DIR}/package/${page}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${ROMCAST_GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/doc/${page}.1 > ${text}
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page}.1
      COMMENT "Rendering the ${page} manual page to text")
    list(APPEND ROMCAST_PAGE_TEXTS ${text})
  endforeach()
  add_custom_target(package_pages ALL DEPENDS ${ROMCAST_PAGE_TEXTS})
  install(FILES ${ROMCAST_PAGE_TEXTS} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_PACKAGE_NAME romcast)
set(CPACK_PACKAGE_VENDOR "The romcast authors")
set(CPACK_PACKAGE_CONTACT "romcast maintainers <maintainers@romcast.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "COFF to ROM hex file converter (romcast) and scenario header patcher (hdrpatch)")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
