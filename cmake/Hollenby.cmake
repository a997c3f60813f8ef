# Build helpers shared by every target of the project.

# Warnings on everywhere; errors in the test build.
function(hollenby_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(HOLLENBY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Each library and program reports its own version, compiled in from CMake.
function(hollenby_version target)
  target_compile_definitions(${target} PRIVATE
    HOLLENBY_MODULE_NAME="${target}"
    HOLLENBY_MODULE_VERSION="${PROJECT_VERSION}")
endfunction()

# A plug-in: lib<code>.so in the program folder, exporting only its entry.
# Hidden visibility keeps moc and uic code from emitting STB_GNU_UNIQUE
# symbols, which would stop the library from ever being unloaded.
function(hollenby_add_plugin code)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${code} MODULE ${ARG_SOURCES})
  set_target_properties(${code} PROPERTIES
    PREFIX "lib"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${code} PRIVATE -fno-gnu-unique)
  target_link_libraries(${code} PRIVATE hbruntime ${ARG_LIBS})
  hollenby_warnings(${code})
  hollenby_version(${code})
endfunction()

# A test program of one folder; its cases run one by one under CTest,
# offscreen for widget tests.
function(hollenby_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE hb_test_support ${ARG_LIBS})
  hollenby_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${HOLLENBY_PROGRAM_DIR}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
