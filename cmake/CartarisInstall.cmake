# Installs the libraries, a CMake package (find_package(cartaris), with the Qt
# adapter as component qt and the interchange library as component interchange) and a pkg-config file. Headers install into
# include/cartaris and are included as <cartaris/Nrv_geobasics.h>.
include(CMakePackageConfigHelpers)

set(_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/cartaris)
install(EXPORT cartarisTargets NAMESPACE cartaris:: DESTINATION ${_cmakedir})
if(TARGET cartaris_qt)
    install(EXPORT cartarisQtTargets NAMESPACE cartaris:: DESTINATION ${_cmakedir})
endif()
if(TARGET cartaris_interchange)
    install(EXPORT cartarisInterchangeTargets NAMESPACE cartaris:: DESTINATION ${_cmakedir})
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/cartarisConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/cartarisConfig.cmake INSTALL_DESTINATION ${_cmakedir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/cartarisConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cartarisConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/cartarisConfigVersion.cmake
        DESTINATION ${_cmakedir})

# The pkg-config file finds its prefix from where it lies. Its Libs add a run
# path to the libraries, so that a program built through it runs from any
# prefix without LD_LIBRARY_PATH, except under /usr and /usr/local: there the
# loader finds them itself (`make install` runs ldconfig) and a run path into
# a system folder would only get in the way. The prefix is known only at
# install time, so both variants are made and the install picks one.
file(RELATIVE_PATH CARTARIS_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" CARTARIS_PC_TO_PREFIX "${CARTARIS_PC_TO_PREFIX}")
foreach(variant IN ITEMS system rpath)
    if(variant STREQUAL rpath)
        set(CARTARIS_PC_RPATH " -Wl,-rpath,\${libdir}")
    else()
        set(CARTARIS_PC_RPATH "")
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/cartaris.pc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig-${variant}/cartaris.pc @ONLY)
endforeach()
install(CODE "
    set(_cartaris_pc rpath)
    if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/*$\")
        set(_cartaris_pc system)
    endif()
    file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig-\${_cartaris_pc}/cartaris.pc\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
")
