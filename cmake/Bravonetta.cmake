# Helpers shared by every folder's CMakeLists.txt.
#
# Each layer and each subsystem is one static library whose sources are the
# .cpp/.h files of its folder (subfolders excluded: ui/ is its own target).

set(BV_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(bv_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.c")
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# bv_library(NAME folder RULES|UI|PLAIN DEPS ...)
#   RULES: Qt Core only. Any Qt Widgets header included from such a target
#          stops the build (see cmake/no-widgets).
#   UI:    may use Qt Widgets.
#   PLAIN: standard C++ only (the storage engine).
function(bv_library name dir kind)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  bv_sources(_src ${dir})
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
  if(NOT kind STREQUAL "PLAIN")
    target_precompile_headers(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch_core.h")
    if(kind STREQUAL "UI")
      target_precompile_headers(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h")
    endif()
  endif()
endfunction()

# A subsystem folder: rules library bv_<sub> and its windows bv_<sub>_ui.
function(bv_subsystem sub)
  cmake_parse_arguments(A "" "" "DEPS;UI_DEPS" ${ARGN})
  bv_library(bv_${sub} ${CMAKE_CURRENT_SOURCE_DIR} RULES DEPS bv_data bv_platform ${A_DEPS})
  bv_library(bv_${sub}_ui ${CMAKE_CURRENT_SOURCE_DIR}/ui UI DEPS bv_${sub} bv_widgets bv_report ${A_UI_DEPS})
endfunction()

# One GoogleTest executable per folder of tests/, run by CTest as one test.
function(bv_test name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_executable(${name} ${_src} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_compile_options(${name} PRIVATE ${BV_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Qt6::Core)
  target_compile_definitions(${name} PRIVATE
    BV_FIXTURES_DIR="${BV_SHARED_DIR}/fixtures"
    BV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 1500)
endfunction()
