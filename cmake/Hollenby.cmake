# Build helpers shared by every target of the project.

# Warnings on everywhere; errors in the test build.
function(hollenby_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(HOLLENBY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Each library and program reports its own version, compiled in from CMake:
# as macros for its own code and as a marker in its file, which the version
# text of a file is read from (major.minor.release.build).
function(hollenby_version target)
  set(HOLLENBY_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  if(PROJECT_VERSION_TWEAK)
    set(HOLLENBY_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  endif()
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_file_version.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/module_version.cpp.in" "${generated}" @ONLY)
  target_sources(${target} PRIVATE "${generated}")
  target_compile_definitions(${target} PRIVATE
    HOLLENBY_MODULE_NAME="${target}"
    HOLLENBY_MODULE_VERSION="${HOLLENBY_FILE_VERSION}")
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

# The core of a plug-in: its code without windows (engine, data module,
# reports) in a static library that the plug-in, its tests and its benchmark
# link. It is built as the plug-in's own code: position independent, hidden
# visibility and no STB_GNU_UNIQUE symbols, like hollenby_add_plugin.
function(hollenby_add_plugin_core target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  target_link_libraries(${target} PUBLIC hbruntime)
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  hollenby_warnings(${target})
endfunction()

# A package: a shared library of the program folder that plug-ins link (the
# suite's component packages, such as the export dialogs). Its classes keep
# default visibility; -fno-gnu-unique keeps it from emitting STB_GNU_UNIQUE
# symbols, so that it is unloaded with the last plug-in that uses it.
function(hollenby_add_package name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fno-gnu-unique)
  target_link_libraries(${name} PUBLIC hbruntime ${ARG_LIBS})
  hollenby_warnings(${name})
  hollenby_version(${name})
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

# One layer of the runtime library: an object library of one folder, packaged
# into libhbruntime.so, that sees only its own headers and those of the layers
# it names in LAYERS (and theirs). Its headers are reachable only through an
# include folder of its own (build/layers/<target>, which links to the source
# folder under its usual path), so that an include that reaches up a layer
# fails to compile. Each layer is also linked alone into a check library
# (build/layers/lib<target>_check.so) against the check libraries of its
# layers, with --no-undefined, so that a call that reaches up a layer fails to
# link.
function(hollenby_add_layer target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LAYERS;LIBS" ${ARGN})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)

  add_library(${target} OBJECT ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
  target_link_libraries(${target} PUBLIC ${ARG_LAYERS} ${ARG_LIBS})
  hollenby_warnings(${target})
  target_link_libraries(hbruntime PRIVATE ${target})

  set(checks "")
  foreach(layer IN LISTS ARG_LAYERS)
    list(APPEND checks ${layer}_check)
  endforeach()
  add_library(${target}_check SHARED $<TARGET_OBJECTS:${target}>)
  set_target_properties(${target}_check PROPERTIES
    LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/layers"
    BUILD_RPATH "${CMAKE_BINARY_DIR}/layers")
  target_link_libraries(${target}_check PUBLIC ${checks} ${ARG_LIBS})
  target_link_options(${target}_check PRIVATE "LINKER:--no-undefined")
endfunction()
