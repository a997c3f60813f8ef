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
# include folder of its own (build/layers/<target>, where each header of its
# SOURCES links to the source file under its usual path), so that an include
# that reaches up a layer, or across to the other target of a folder split in
# two, fails to compile. Each layer is also linked alone into a check library
# (build/layers/lib<target>_check.so) against the check libraries of its
# layers, with --no-undefined, so that a call that reaches up a layer fails to
# link.
#
# ENGINE marks a layer without windows: it may name only engine layers, and
# nothing it links may bring Qt Widgets (checked here, when the build is
# configured, over the whole link closure of what it names). Having no widget
# library, it cannot include a widget header of Qt either, and its check
# library fails to link a call into one.
function(hollenby_add_layer target)
  cmake_parse_arguments(ARG "ENGINE" "" "SOURCES;LAYERS;LIBS" ${ARGN})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  file(REMOVE_RECURSE "${root}")
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "\\.h$")
      get_filename_component(parent "${root}/${folder}/${source}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${source}" "${root}/${folder}/${source}" SYMBOLIC)
    endif()
  endforeach()

  if(ARG_ENGINE)
    hollenby_check_engine(${target} LAYERS ${ARG_LAYERS} LIBS ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY HOLLENBY_ENGINE_LAYERS ${target})
  endif()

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

# The libraries that an engine layer must not reach, however indirectly: Qt
# Widgets (Charts and Print Support bring it too).
set(HOLLENBY_WIDGET_LIBRARIES "^Qt6?::(Widgets|WidgetsPrivate|OpenGLWidgets)$")

# Every library that `lib` brings into a link, itself included: the closure
# of the imported targets' interface link libraries (generator expressions
# that only restrict how a library is linked are looked through).
function(hollenby_link_closure out)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib STREQUAL "" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${lib}")
    if(TARGET "${lib}")
      get_target_property(aliased "${lib}" ALIASED_TARGET)
      if(aliased)
        list(APPEND pending "${aliased}")
      endif()
      get_target_property(next "${lib}" INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND pending ${next})
      endif()
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# Stops the configuration when the engine layer `target` names a layer that
# is not an engine, or links a library whose closure holds Qt Widgets.
function(hollenby_check_engine target)
  cmake_parse_arguments(ARG "" "" "LAYERS;LIBS" ${ARGN})
  get_property(engines GLOBAL PROPERTY HOLLENBY_ENGINE_LAYERS)
  foreach(layer IN LISTS ARG_LAYERS)
    if(NOT layer IN_LIST engines)
      message(FATAL_ERROR "Engine layer ${target} names ${layer}, which is not an engine layer")
    endif()
  endforeach()
  hollenby_link_closure(closure ${ARG_LIBS})
  foreach(lib IN LISTS closure)
    if(lib MATCHES "${HOLLENBY_WIDGET_LIBRARIES}")
      message(FATAL_ERROR "Engine layer ${target} links ${lib}")
    endif()
  endforeach()
endfunction()
