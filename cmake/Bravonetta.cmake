# Helpers shared by every folder's CMakeLists.txt.
#
# Each layer and each subsystem is one static library whose sources are the
# .cpp/.h files of its folder; a subsystem's ui/ is its own target and may hold sub-folders
# (ui/budget/, ui/card/...), all part of that target.

include(GoogleTest)

set(BV_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(bv_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.c")
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# The sources of a ui/ folder and of every folder below it.
function(bv_sources_recursive out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.c")
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# bv_library(NAME folder RULES|UI|PLAIN DEPS ...)
#   RULES: Qt Core only. Any Qt Widgets header included from such a target
#          stops the build (see cmake/no-widgets).
#   UI:    may use Qt Widgets.
#   PLAIN: standard C++ only (the storage engine).
function(bv_library name dir kind)
  cmake_parse_arguments(A "RECURSE" "" "DEPS" ${ARGN})
  if(A_RECURSE)
    bv_sources_recursive(_src ${dir})
  else()
    bv_sources(_src ${dir})
  endif()
  if(NOT _src)
    set(_src "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${_src})
  target_compile_options(${name} PRIVATE ${BV_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(kind STREQUAL "RULES")
    target_include_directories(${name} BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/cmake/no-widgets)
    target_link_libraries(${name} PUBLIC Qt6::Core)
  elseif(kind STREQUAL "UI")
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(kind STREQUAL "RULES")
    bv_pch_host(bv_pch_core Qt6::Core)
    bv_reuse_pch(${name} bv_pch_core)
  elseif(kind STREQUAL "UI")
    bv_pch_host(bv_pch_widgets Qt6::Core Qt6::Gui Qt6::Widgets)
    bv_reuse_pch(${name} bv_pch_widgets)
  endif()
endfunction()

# A build configured with CMAKE_DISABLE_PRECOMPILE_HEADERS=ON (several checkouts sharing one
# compiler cache, which cannot reuse a header precompiled in another folder) still includes
# the same headers in every file, as plain includes, so the sources build the same either way.
function(bv_reuse_pch target host)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_compile_options(${target} PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/pch_core.h")
    if(host STREQUAL "bv_pch_widgets")
      target_compile_options(${target} PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h")
    endif()
  else()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
endfunction()

# One precompiled header per kind of target, built once and reused by every library of that
# kind: a header per library cost a few seconds of build and 180 MB of disk each.
function(bv_pch_host host)
  if(TARGET ${host})
    return()
  endif()
  add_library(${host} STATIC "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  target_compile_options(${host} PRIVATE ${BV_WARNINGS})
  target_include_directories(${host} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${host} PUBLIC ${ARGN})
  target_precompile_headers(${host} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch_core.h")
  if(host STREQUAL "bv_pch_widgets")
    target_precompile_headers(${host} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h")
  endif()
endfunction()

# A subsystem folder: rules library bv_<sub> and its windows bv_<sub>_ui.
function(bv_subsystem sub)
  cmake_parse_arguments(A "" "" "DEPS;UI_DEPS" ${ARGN})
  bv_library(bv_${sub} ${CMAKE_CURRENT_SOURCE_DIR} RULES DEPS bv_data bv_platform ${A_DEPS})
  bv_library(bv_${sub}_ui ${CMAKE_CURRENT_SOURCE_DIR}/ui UI RECURSE DEPS bv_${sub} bv_widgets bv_report ${A_UI_DEPS})
endfunction()

# One GoogleTest executable per folder of tests/ (its sub-folders hold data and tools); each of its tests is
# its own CTest entry, so CI runs them in parallel and a failure names the test.
function(bv_test name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_executable(${name} ${_src} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_compile_options(${name} PRIVATE ${BV_WARNINGS})
  # The source folder reaches the few tests that read files of the tree through a generated
  # header, not a definition on every test: the compiler cache then serves checkouts of the
  # tree in other folders too.
  configure_file(${CMAKE_SOURCE_DIR}/tests/support/SourceDir.h.in ${CMAKE_BINARY_DIR}/generated/SourceDir.h @ONLY)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Qt6::Core)
  target_compile_definitions(${name} PRIVATE
    BV_FIXTURES_DIR="${BV_SHARED_DIR}/fixtures")
  # Listed when CTest runs, not when the build ends: building stays as fast as before.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 600)
endfunction()

# Compiles `target` against the headers of a library pkg-config found (`pkg`, the prefix given
# to pkg_check_modules) without linking it: the code opens the library when it first needs it
# (platform/SharedLibrary.h), by the SONAME this passes to the code as `define`. A linked
# library is loaded and relocated before main() at every start, used or not.
function(bv_lazy_library target pkg define)
  list(GET ${pkg}_LINK_LIBRARIES 0 _lib)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${_lib}" OUTPUT_VARIABLE _dump)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" _found "${_dump}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "No SONAME in ${_lib}")
  endif()
  target_include_directories(${target} PRIVATE ${${pkg}_INCLUDE_DIRS})
  target_compile_options(${target} PRIVATE ${${pkg}_CFLAGS_OTHER})
  target_compile_definitions(${target} PRIVATE ${define}="${CMAKE_MATCH_1}")
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
