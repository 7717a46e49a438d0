# Install rules of the module and its interface (cmake --install BUILD
# --prefix P; DESTDIR is honoured):
#   P/lib/libmotes.so.0.3.0, its SONAME link libmotes.so.0 and libmotes.so
#   P/include/motes/*.h            the interface, gathered by motes/motes.h
#   P/lib/pkgconfig/motes.pc       pkg-config --cflags --libs motes
#   P/lib/cmake/motes/             find_package(motes): motes::motes
# On Windows: bin/motes.dll (stripped), bin/motes.dll.debug, the MinGW
# import library lib/motes.dll.a and the headers.

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/motes DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

if(WIN32)
  install(TARGETS motes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES $<TARGET_FILE:motes>.debug DESTINATION ${CMAKE_INSTALL_BINDIR})
  return()
endif()

install(TARGETS motes EXPORT motesTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified)
set(MOTES_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/motes)
install(EXPORT motesTargets NAMESPACE motes:: DESTINATION ${MOTES_CMAKE_DIR})

include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/motesConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/motesConfig.cmake INSTALL_DESTINATION ${MOTES_CMAKE_DIR})
# A host built against 0.x runs with any later 0.y: the SONAME's promise.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/motesConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/motesConfig.cmake ${CMAKE_BINARY_DIR}/cmake/motesConfigVersion.cmake
        DESTINATION ${MOTES_CMAKE_DIR})

# The .pc file finds its prefix from its own place (${pcfiledir}), so a
# staged or moved tree works as well as the installed one.
file(RELATIVE_PATH MOTES_PREFIX_FROM_PKGCONFIG ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" MOTES_PREFIX_FROM_PKGCONFIG "${MOTES_PREFIX_FROM_PKGCONFIG}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/motes.pc.in ${CMAKE_BINARY_DIR}/cmake/motes.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/motes.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
