# The suite against another installer: unixODBC 2.3.14 built from its source tarball
# (a test dependency, never part of the product, vendored in third_party/ with its
# licence). The product's build never builds it: the test run does, in the CTest test
# unixodbc-2.3.14.build (scripts/build-unixodbc.sh), which every test against it
# requires as a fixture, so `ctest -R` or `-L unixodbc-2.3.14` builds it too. The build
# is kept while the tarball is unchanged. Without the tarball or the autotools the build
# test is skipped saying why, and so is each test against it. The tests find it through
# LD_LIBRARY_PATH (tests/installer_variant_run.sh).
set(HYV_UNIXODBC_2314_TARBALL "${CMAKE_SOURCE_DIR}/third_party/unixODBC-2.3.14-src.tar.gz"
  CACHE FILEPATH "unixODBC 2.3.14 source tarball for the installer-variant tests")
set(HYV_UNIXODBC_2314_DIR "${CMAKE_BINARY_DIR}/third_party/unixodbc-2.3.14"
  CACHE PATH "Where the test run builds unixODBC 2.3.14 (build trees may share one)")
set(HYV_UNIXODBC_2314_LIB "${HYV_UNIXODBC_2314_DIR}/prefix/lib")
# A deadlock inside the installer must fail a test fast, not hang the run.
set(HYV_INSTALLER_VARIANT_TIMEOUT 30)

if(HYV_BUILD_TESTS)
  add_test(NAME unixodbc-2.3.14.build
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-unixodbc.sh ${HYV_UNIXODBC_2314_TARBALL} ${HYV_UNIXODBC_2314_DIR})
  # 77: the tarball or a tool is missing (said in the output).
  set_tests_properties(unixodbc-2.3.14.build PROPERTIES FIXTURES_SETUP unixodbc_2314
    LABELS unixodbc-2.3.14 TIMEOUT 900 SKIP_RETURN_CODE 77)
  # The same build by hand: cmake --build build --target unixodbc_2314 (never part of all).
  add_custom_target(unixodbc_2314
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-unixodbc.sh ${HYV_UNIXODBC_2314_TARBALL} ${HYV_UNIXODBC_2314_DIR}
    COMMENT "unixODBC 2.3.14 for the installer-variant tests" USES_TERMINAL VERBATIM)
endif()

# Every test program of the suite starts through this wrapper; it changes nothing unless
# HYV_INSTALLER_UNDER_TEST names an installer's lib directory.
set(HYV_INSTALLER_VARIANT_RUN ${CMAKE_SOURCE_DIR}/tests/installer_variant_run.sh)

# The GoogleTest binary `target` runs once more against unixODBC 2.3.14, each test named
# unixodbc-2.3.14.<Suite>.<Test>.
function(hyv_unixodbc_2314_gtests target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${HYV_INSTALLER_VARIANT_RUN})
  gtest_discover_tests(${target} TEST_PREFIX "unixodbc-2.3.14." DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unixodbc-2.3.14 TIMEOUT ${HYV_INSTALLER_VARIANT_TIMEOUT} FIXTURES_REQUIRED unixodbc_2314
      ENVIRONMENT "HYV_INSTALLER_UNDER_TEST=${HYV_UNIXODBC_2314_LIB}")
endfunction()
