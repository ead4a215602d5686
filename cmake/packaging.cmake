# SPDX-License-Identifier: MIT
# What the Debian package holds, and CPack's DEB generator that makes it (scripts/package.sh runs
# it): the two programs in /usr/bin, the simulated provider in /usr/lib/yfs-updater (never beside
# the programs, where the updater would load it in place of the real drives), the manual pages,
# the desktop entry and its icon, the copyright and the changelog.
set(YFS_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(YFS_DOC_DIR share/doc/${PROJECT_NAME})

install(TARGETS yfs-updater yfs-tool RUNTIME DESTINATION bin)
# A plug-in, loaded by name: installed without the executable bit of a program.
install(TARGETS wnaspi32_sim LIBRARY DESTINATION lib/${PROJECT_NAME}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${YFS_PACKAGING}/yfs-updater.desktop DESTINATION share/applications)
install(FILES ${YFS_PACKAGING}/yfs-updater.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${YFS_PACKAGING}/copyright DESTINATION ${YFS_DOC_DIR})

# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
set(YFS_COMPRESSED)
foreach(file ${YFS_MAN_PAGES} ${YFS_PACKAGING}/changelog)
  get_filename_component(name ${file} NAME)
  set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${file} ${output}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND YFS_COMPRESSED ${output})
endforeach()
add_custom_target(package_files ALL DEPENDS ${YFS_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/yfs-updater.1.gz ${CMAKE_BINARY_DIR}/packaging/yfs-tool.1.gz
        DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${YFS_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for CD and DVD drives")
# The extended description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "yfs-updater writes new firmware into the flash memory of a CD or DVD drive
with the drive's own vendor commands, verifies it, and records every run.
It opens a window, or runs from a terminal or a script with --console.

yfs-tool, the maker's tool, builds and inspects firmware files (YFS3
containers and CVT images), packs them into an updater executable, and lists
the drives and sends them control commands.

A simulated ASPI provider with drives that really flash is included for
trying the updater without a drive.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "yfs-updater developers <yfs-updater@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: dpkg-shlibdeps on the programs and the plug-in, run by cpack through the project
# config file below. CPack's own SHLIBDEPS would also add ldconfig calls to maintainer scripts
# (for the plug-in under /usr/lib), which would run as root for nothing: the package has none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/cpack-depends.cmake CONTENT "\
set(shlibdeps_dir \"${CMAKE_BINARY_DIR}/packaging/shlibdeps\")
file(REMOVE_RECURSE \"\${shlibdeps_dir}\")
file(WRITE \"\${shlibdeps_dir}/debian/control\" \"Source: ${PROJECT_NAME}\\n\\nPackage: ${PROJECT_NAME}\\nArchitecture: any\\n\")
execute_process(COMMAND dpkg-shlibdeps -O -e $<TARGET_FILE:yfs-updater> -e $<TARGET_FILE:yfs-tool>
                        -e $<TARGET_FILE:wnaspi32_sim>
                WORKING_DIRECTORY \"\${shlibdeps_dir}\" OUTPUT_VARIABLE substvars RESULT_VARIABLE status)
string(REGEX MATCH \"shlibs:Depends=([^\\n]*)\" found \"\${substvars}\")
if(NOT status EQUAL 0 OR NOT found)
  message(FATAL_ERROR \"dpkg-shlibdeps gave no Depends (status \${status})\")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"\${CMAKE_MATCH_1}\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack-depends.cmake)
include(CPack)
