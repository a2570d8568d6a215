# Warnings for the project's own targets. hyv_warnings(target) turns them on.
function(hyv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Wformat=2 -Wimplicit-fallthrough -Werror=return-type)
endfunction()

# hyv_unit_test(name SOURCES... LIBS... [TIMEOUT seconds]): a GoogleTest binary
# registered with CTest; each test gets the timeout (50 seconds unless told). It links
# the test variants of the libraries it links (cmake/TestVariants.cmake).
function(hyv_unit_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 50)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  hyv_warnings(${name})
  hyv_use_test_variants(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
