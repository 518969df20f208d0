# The two building blocks of the package: units and libraries.
#
# A unit is one folder of sources (platform, plinth, abacus, geodesy,
# database, map, atlas, package, qt). It compiles into an object library that
# sees only its own folder and the folders of the units it USES (and, through
# them, theirs), so an include that crosses the layering the wrong way does
# not compile.
#
# A library of the package is a shared library linked from one or more units.
# Everything is compiled with hidden visibility: only declarations marked
# CARTARIS_API (platform/Plt_export.h) are exported. Beside each shared
# library stands a static copy linked from the very same objects,
# cartaris::<alias>_static, for the tests, benchmarks and fuzz targets that
# reach internals the shared library keeps hidden; it is built only when
# something links it. A program links either the shared or the static
# copies, never both.
set(CARTARIS_WARNINGS -Wall -Wextra -Wpedantic)
# GCC 12 reports an overlapping memcpy for `"text" + std::string` once its
# string code is inlined at -O2 and above: a false positive, gone in GCC 13.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND CARTARIS_WARNINGS -Wno-restrict)
endif()

# Installed programs find the libraries relative to themselves, so a tree
# works from any prefix and when moved.
file(RELATIVE_PATH _cartaris_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(CARTARIS_PROGRAM_RPATH "$ORIGIN/${_cartaris_bin_to_lib}")

# cartaris_add_unit(<unit> SOURCES ... [HEADERS ...] [USES <unit>...])
# HEADERS are the unit's public headers, installed into include/cartaris;
# internal headers go with the SOURCES. Creates cartaris_unit_<unit> (the
# objects) and cartaris_unit_<unit>_headers (its include folder and those of
# the units it uses, nothing to link).
function(cartaris_add_unit unit)
    cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;USES" ${ARGN})
    set(headers cartaris_unit_${unit}_headers)
    add_library(${headers} INTERFACE)
    target_include_directories(${headers} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_features(${headers} INTERFACE cxx_std_20)
    foreach(used IN LISTS ARG_USES)
        target_link_libraries(${headers} INTERFACE cartaris_unit_${used}_headers)
    endforeach()

    add_library(cartaris_unit_${unit} OBJECT ${ARG_SOURCES} ${ARG_HEADERS})
    target_link_libraries(cartaris_unit_${unit} PUBLIC ${headers})
    target_compile_options(cartaris_unit_${unit} PRIVATE ${CARTARIS_WARNINGS})
    set_target_properties(cartaris_unit_${unit} PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cartaris)
endfunction()

# cartaris_add_library(<name> ALIAS <alias> UNITS <unit>... [DEPS <alias>...]
#                      [EXPORT <export set>])
# The shared library <name> (cartaris::<alias>) from the objects of UNITS,
# installed with the run path $ORIGIN into the export set (default
# cartarisTargets), and its static copy. DEPS are the package's libraries it
# builds on (by alias; the static copy links their static copies) and other
# libraries its headers need.
function(cartaris_add_library name)
    cmake_parse_arguments(ARG "" "ALIAS;EXPORT" "UNITS;DEPS" ${ARGN})
    if(NOT ARG_EXPORT)
        set(ARG_EXPORT cartarisTargets)
    endif()
    foreach(variant IN ITEMS shared static)
        if(variant STREQUAL shared)
            set(target ${name})
            set(alias cartaris::${ARG_ALIAS})
            add_library(${target} SHARED)
        else()
            set(target ${name}_static)
            set(alias cartaris::${ARG_ALIAS}_static)
            add_library(${target} STATIC EXCLUDE_FROM_ALL)
        endif()
        add_library(${alias} ALIAS ${target})
        foreach(unit IN LISTS ARG_UNITS)
            target_link_libraries(${target} PRIVATE cartaris_unit_${unit}
                                            INTERFACE $<BUILD_INTERFACE:cartaris_unit_${unit}_headers>)
        endforeach()
        foreach(dep IN LISTS ARG_DEPS)
            if(NOT TARGET cartaris::${dep})
                target_link_libraries(${target} PUBLIC ${dep})
            elseif(variant STREQUAL shared)
                target_link_libraries(${target} PUBLIC cartaris::${dep})
            else()
                target_link_libraries(${target} PUBLIC cartaris::${dep}_static)
            endif()
        endforeach()
    endforeach()

    target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${name} INTERFACE cxx_std_20)
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
        EXPORT_NAME ${ARG_ALIAS} INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${name} EXPORT ${ARG_EXPORT}
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# cartaris_install_program(<target>): installs a program into bin with the
# run path to the installed libraries.
function(cartaris_install_program target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${CARTARIS_PROGRAM_RPATH}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
