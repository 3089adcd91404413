# Tests of what only the browser build has, run under node (ctest --test-dir build/web-cmake):
# the native suites' crypto and value-text cases, rebuilt against the mbedtls crypto and the
# charconv stand-in (cmake/web/include/charconv), with Debian's googletest sources.
if(NOT EXISTS /usr/src/googletest/googletest/src/gtest-all.cc)
  message(STATUS "web tests: /usr/src/googletest is missing (libgtest-dev); not built")
  return()
endif()
add_library(drivesim_web_gtest STATIC
  /usr/src/googletest/googletest/src/gtest-all.cc
  /usr/src/googletest/googletest/src/gtest_main.cc)
target_include_directories(drivesim_web_gtest SYSTEM PUBLIC /usr/src/googletest/googletest/include
                           PRIVATE /usr/src/googletest/googletest)

add_executable(test_web_services
  "${CMAKE_SOURCE_DIR}/tests/platform/services/CryptoTest.cpp"
  "${CMAKE_SOURCE_DIR}/tests/platform/services/ValueTest.cpp")
target_link_libraries(test_web_services PRIVATE drivesim_services drivesim_web_gtest)
# Under node: no page, the module compiled before main runs.
target_link_options(test_web_services PRIVATE -sENVIRONMENT=node,worker -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1
                    -sPTHREAD_POOL_SIZE=4 -sEXIT_RUNTIME=1 -sNODERAWFS=1)
drivesim_target(test_web_services)
enable_testing()
add_test(NAME web.services COMMAND node "$<TARGET_FILE:test_web_services>")
