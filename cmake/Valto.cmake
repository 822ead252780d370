# Shared build helpers: one static library per folder, one test executable per folder.

set(VALTO_WARNINGS -Wall -Wextra)

# valto_library(<target> SOURCES ... [DEPS ...])
function(valto_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${VALTO_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# valto_test(<target> SOURCES ... [DEPS ...])
# Links the shared test main, which starts a QApplication on the offscreen platform.
function(valto_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${VALTO_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE valto_test_support ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VALTO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;VALTO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()

# valto_install_manpage(<page.N>)
# Installs a manual page under share/man/manN, compressed as Debian wants it (gzip -9, no name
# or time stamp inside, so the package is reproducible).
function(valto_install_manpage page)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${page})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9nc ${source} > ${compressed}
    DEPENDS ${source} VERBATIM)
  string(REPLACE "." "_" target manpage_${name})
  add_custom_target(${target} ALL DEPENDS ${compressed})
  set_property(GLOBAL APPEND PROPERTY VALTO_PACKAGE_PARTS ${target})
  install(FILES ${compressed} DESTINATION share/man/man${section})
endfunction()
