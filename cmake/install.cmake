# What `cmake --install` puts in place, and the Debian package `cpack -G DEB` makes of it:
# the library with its headers, CMake package and pkg-config file; pelo-play with its man
# page and completion; the host guide and the minimal host.
include(CMakePackageConfigHelpers)

set(PELO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pelo)
set(PELO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS pelo EXPORT peloTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/pelo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(FILES ${PELO_GENERATED_INCLUDE}/pelo/version.h ${PELO_GENERATED_INCLUDE}/pelo/export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pelo)

# find_package(pelo): the target pelo::component, a version file that accepts the same
# major and minor version (a shared library's soname), and the dependencies' names.
install(EXPORT peloTargets NAMESPACE pelo:: DESTINATION ${PELO_CMAKE_DIR})
configure_package_config_file(cmake/peloConfig.cmake.in ${PROJECT_BINARY_DIR}/peloConfig.cmake
                              INSTALL_DESTINATION ${PELO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/peloConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/peloConfig.cmake ${PROJECT_BINARY_DIR}/peloConfigVersion.cmake
              cmake/peloDependencies.cmake
        DESTINATION ${PELO_CMAKE_DIR})

# pkg-config: the file finds its prefix from where it lies, so the tree may move. A host
# of the static library needs the libraries it calls on its own link line as well.
list(TRANSFORM PELO_PUBLIC_DEPENDENCIES PREPEND PELO_MODULES_ OUTPUT_VARIABLE PELO_PC_PUBLIC)
list(TRANSFORM PELO_PRIVATE_DEPENDENCIES PREPEND PELO_MODULES_ OUTPUT_VARIABLE PELO_PC_PRIVATE)
set(PELO_PC_REQUIRES "")
set(PELO_PC_REQUIRES_PRIVATE "")
foreach(variable IN LISTS PELO_PC_PUBLIC)
  list(APPEND PELO_PC_REQUIRES ${${variable}})
endforeach()
foreach(variable IN LISTS PELO_PC_PRIVATE)
  if(BUILD_SHARED_LIBS)
    list(APPEND PELO_PC_REQUIRES_PRIVATE ${${variable}})
  else()
    list(APPEND PELO_PC_REQUIRES ${${variable}})
  endif()
endforeach()
list(JOIN PELO_PC_REQUIRES " " PELO_PC_REQUIRES)
list(JOIN PELO_PC_REQUIRES_PRIVATE " " PELO_PC_REQUIRES_PRIVATE)
file(RELATIVE_PATH PELO_PC_PREFIX_FROM_PC_DIR /prefix/${PELO_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" PELO_PC_PREFIX_FROM_PC_DIR "${PELO_PC_PREFIX_FROM_PC_DIR}")
configure_file(cmake/pelo.pc.in ${PROJECT_BINARY_DIR}/pelo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pelo.pc DESTINATION ${PELO_PKGCONFIG_DIR})

if(PELO_PLAYER)
  install(TARGETS pelo-play RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The man page and the completion, which the build writes from the player's statement table.
  install(FILES ${PROJECT_BINARY_DIR}/pelo-play.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/pelo-play.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pelo-play)
endif()

install(FILES README.md docs/embedding.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/host DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME pelo)
  set(CPACK_PACKAGE_VENDOR "the pelo developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_PACKAGE_DESCRIPTION "pelo gives wired movies script objects and global commands. The package holds \
the library a host application embeds (with its headers, CMake package and pkg-config file), \
pelo-play, the headless player that runs movie scripts, and the host guide.")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_CONTACT "the pelo developers <pelo@example.org>")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  # The shared libraries that what the package installs links, as dpkg-shlibdeps finds
  # them; and the headers the public headers include (pixman's), with the static
  # library's libraries to link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpixman-1-dev, pkgconf | pkg-config")
  if(NOT BUILD_SHARED_LIBS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libpcre2-dev, libmd-dev, libicu-dev")
  endif()
  include(CPack)
endif()
