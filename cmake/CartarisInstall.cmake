# Installs the libraries, a CMake package (find_package(cartaris)) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

get_property(_targets GLOBAL PROPERTY CARTARIS_INSTALL_TARGETS)
install(TARGETS ${_targets} EXPORT cartarisTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_INCLUDEDIR}/cartaris)

set(_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/cartaris)
install(EXPORT cartarisTargets NAMESPACE cartaris:: DESTINATION ${_cmakedir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/cartarisConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/cartarisConfig.cmake INSTALL_DESTINATION ${_cmakedir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/cartarisConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cartarisConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/cartarisConfigVersion.cmake
        DESTINATION ${_cmakedir})

file(RELATIVE_PATH CARTARIS_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/cartaris.pc.in
               ${CMAKE_CURRENT_BINARY_DIR}/cartaris.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cartaris.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
