# The Windows download: a zip of the program, an example connector.json and a short read-me,
#   cmake --build --preset mingw --target package
# named as the update server offers it: Brannoway-<version>.zip.
set(_entries "")
foreach(_host IN LISTS CONNECTOR_ENTRY_POINTS)
  list(APPEND _entries "\"${_host}\"")
endforeach()
list(JOIN _entries ", " CONNECTOR_EXAMPLE_ENTRIES)
set(_package_dir ${CMAKE_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/connector.example.json.in ${_package_dir}/connector.example.json
               @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/read-me.txt.in ${_package_dir}/read-me.txt @ONLY NEWLINE_STYLE WIN32)
install(FILES ${_package_dir}/connector.example.json ${_package_dir}/read-me.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME "Brannoway")
set(CPACK_PACKAGE_VENDOR "Brannoway")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "Brannoway-${PROJECT_VERSION}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
