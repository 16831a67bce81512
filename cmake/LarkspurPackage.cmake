# One static library per package folder: every .cpp beside the CMakeLists.txt is a source,
# every .cpp under tests/ goes into one gtest binary, every .cpp under fuzz/ is a libFuzzer target.
#
#   lkx_package(NAME lkx_ledger DEPS lkx_common PRIVATE_DEPS ... TEST_DEPS ...)
# Test programs need no optimisation: unoptimised they compile about 40% faster and still run in
# seconds. Libraries keep the build type's level, so the tests check the code the app runs.
set(LKX_TEST_OPTIMIZATION "-O0" CACHE STRING "Optimisation flag of the test programs")
function(lkx_test_optimization target)
  target_compile_options(${target} PRIVATE ${LKX_TEST_OPTIMIZATION})
endfunction()

function(lkx_package)
  cmake_parse_arguments(PKG "" "NAME" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(_sources)
    add_library(${PKG_NAME} STATIC ${_sources} ${_headers})
    target_include_directories(${PKG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${PKG_NAME} PUBLIC ${PKG_DEPS} PRIVATE ${PKG_PRIVATE_DEPS})
  else()
    add_library(${PKG_NAME} INTERFACE)
    target_include_directories(${PKG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${PKG_NAME} INTERFACE ${PKG_DEPS})
  endif()

  set_property(GLOBAL APPEND PROPERTY LKX_PACKAGES ${PKG_NAME})

  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(BUILD_TESTING AND _tests)
    add_executable(${PKG_NAME}_tests ${_tests})
    lkx_test_optimization(${PKG_NAME}_tests)
    target_link_libraries(${PKG_NAME}_tests PRIVATE ${PKG_NAME} ${PKG_TEST_DEPS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${PKG_NAME}_tests PRIVATE
      LKX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${PKG_NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "core")
  endif()

  file(GLOB _fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  if(ENABLE_FUZZERS AND _fuzzers)
    foreach(_f ${_fuzzers})
      get_filename_component(_n ${_f} NAME_WE)
      add_executable(fuzz_${_n} ${_f})
      target_link_libraries(fuzz_${_n} PRIVATE ${PKG_NAME} ${PKG_TEST_DEPS})
      target_link_options(fuzz_${_n} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY LKX_FUZZERS fuzz_${_n})
    endforeach()
  endif()
endfunction()

# Adds every listed package folder; a name without its folder is an error, never skipped.
function(lkx_add_packages)
  foreach(_dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      message(FATAL_ERROR "Package folder ${CMAKE_CURRENT_SOURCE_DIR}/${_dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${_dir})
  endforeach()
endfunction()
