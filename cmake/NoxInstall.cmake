# cmake --install: the shared library with its version links, every header a
# caller can reach (the library's keep their folders, the stand-in host's lie
# flat beside them, as they include each other), the host tool with its
# modules, an exported CMake package (find_package(NoxTranslators)) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(NOX_INCLUDE_DEST ${CMAKE_INSTALL_INCLUDEDIR}/NoxTranslators)
set(NOX_CMAKE_DEST ${CMAKE_INSTALL_LIBDIR}/cmake/NoxTranslators)

install(TARGETS NoxTranslatorsShared EXPORT NoxTranslatorsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${NOX_INCLUDE_DEST})
install(TARGETS nox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS nox-oiv LIBRARY DESTINATION ${NOX_TOOL_MODULE_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Src/NoxTranslators/ DESTINATION ${NOX_INCLUDE_DEST}
        FILES_MATCHING PATTERN "*.h")
foreach(layer ${NOX_PLATFORM_LAYERS})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/Src/Platform/${layer}/ DESTINATION ${NOX_INCLUDE_DEST}
          FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT NoxTranslatorsTargets NAMESPACE NoxTranslators:: DESTINATION ${NOX_CMAKE_DEST})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/NoxTranslatorsConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/NoxTranslatorsConfig.cmake INSTALL_DESTINATION ${NOX_CMAKE_DEST})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/NoxTranslatorsConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/NoxTranslatorsConfig.cmake ${CMAKE_BINARY_DIR}/NoxTranslatorsConfigVersion.cmake
        DESTINATION ${NOX_CMAKE_DEST})

configure_file(${CMAKE_SOURCE_DIR}/cmake/NoxTranslators.pc.in ${CMAKE_BINARY_DIR}/NoxTranslators.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/NoxTranslators.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
