# The reference host's install rules and the Debian package (make package):
#   P/bin/motes                                 finds P/lib/libmotes.so.0
#   P/share/man/man1/motes.1                    motes help --man
#   P/share/bash-completion/completions/motes   motes completion bash
#   P/share/zsh/site-functions/_motes           motes completion zsh
#     (share/zsh/vendor-completions under /usr, where Debian's zsh looks)
#   P/share/doc/motes/                          README.md, host-sdk.md,
#                                               scene-format.md, examples/host

# The man page and the completions, written by the program itself from its
# help texts and its table of commands and options.
set(MOTES_MAN_PAGE ${CMAKE_BINARY_DIR}/share/man/man1/motes.1)
set(MOTES_BASH_COMPLETION ${CMAKE_BINARY_DIR}/share/bash-completion/completions/motes)
set(MOTES_ZSH_COMPLETION ${CMAKE_BINARY_DIR}/share/zsh/_motes)
foreach(pair "${MOTES_MAN_PAGE}|help --man" "${MOTES_BASH_COMPLETION}|completion bash"
             "${MOTES_ZSH_COMPLETION}|completion zsh")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 output)
  list(GET pair 1 arguments)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:motes_cli> "-DARGS=${arguments}" -DOUTPUT=${output}
      -P ${CMAKE_SOURCE_DIR}/cmake/run-to-file.cmake
    DEPENDS motes_cli ${CMAKE_SOURCE_DIR}/cmake/run-to-file.cmake
    COMMENT "Writing ${output}" VERBATIM)
endforeach()
add_custom_target(motes_docs ALL DEPENDS ${MOTES_MAN_PAGE} ${MOTES_BASH_COMPLETION} ${MOTES_ZSH_COMPLETION})

install(TARGETS motes_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MOTES_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${MOTES_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
# The folder zsh reads follows the prefix the tree is installed under, known
# only when installing (cmake --install --prefix, or the package's /usr).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(motes_zsh_folder vendor-completions)
  else()
    set(motes_zsh_folder site-functions)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/zsh/\${motes_zsh_folder}\"
       TYPE FILE FILES \"${MOTES_ZSH_COMPLETION}\")
")
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/host-sdk.md
              ${CMAKE_SOURCE_DIR}/docs/scene-format.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/host DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# make package: build/package/motes_VERSION_ARCH.deb, everything above under
# /usr, its dependencies read from what the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME motes)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plug-in module of 2D particle effects, with its reference host")
set(CPACK_PACKAGE_DESCRIPTION "motes is a plug-in module of 2D particle effects for a host animation program.
The package holds the module (libmotes.so.0), the interface a host compiles
against (C++ headers, pkg-config and CMake files) and the reference host
motes, which renders scene documents to PNG frames, contact sheets and
animated previews and previews them live in a browser.")
set(MOTES_PACKAGE_CONTACT "motes developers <motes@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${MOTES_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Installed into a staging root with DESTDIR, so the install scripts see
# CMAKE_INSTALL_PREFIX /usr (the zsh folder above).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
