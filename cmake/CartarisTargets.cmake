# cartaris_add_library(<name> ALIAS <alias> SOURCES ... HEADERS ... [DEPS ...])
# Builds one shared library of the project with the common warning set. Its
# headers are reachable in the tree by their bare names and, once installed,
# under include/cartaris.
set(CARTARIS_WARNINGS -Wall -Wextra -Wpedantic)
set_property(GLOBAL PROPERTY CARTARIS_INSTALL_TARGETS "")

function(cartaris_add_library name)
    cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;HEADERS;DEPS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES} ${ARG_HEADERS})
    add_library(cartaris::${ARG_ALIAS} ALIAS ${name})
    target_compile_options(${name} PRIVATE ${CARTARIS_WARNINGS})
    target_include_directories(${name} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/cartaris>)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
        EXPORT_NAME ${ARG_ALIAS})
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cartaris)
    set_property(GLOBAL APPEND PROPERTY CARTARIS_INSTALL_TARGETS ${name})
endfunction()

# cartaris_add_unit(SOURCES ... HEADERS ...): adds one subsystem folder's
# units to the cartaris_rt package and installs their headers.
function(cartaris_add_unit)
    cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS" ${ARGN})
    target_sources(cartaris_rt PRIVATE ${ARG_SOURCES} ${ARG_HEADERS})
    target_include_directories(cartaris_rt PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cartaris)
endfunction()
