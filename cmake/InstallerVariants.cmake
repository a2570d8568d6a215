# The suite against another installer: unixODBC 2.3.14 built from its source tarball (a
# test dependency, never part of the product). scripts/build-unixodbc.sh builds it once;
# the build is shared by the build trees (HYV_UNIXODBC_2314_DIR) and kept while the
# tarball is unchanged. The tests that run against it carry the CTest label
# unixodbc-2.3.14 and find it through LD_LIBRARY_PATH; when the tarball is absent they
# skip themselves and say why.
set(HYV_UNIXODBC_2314_TARBALL "${CMAKE_SOURCE_DIR}/../shared/third_party/unixODBC-2.3.14-src.tar.gz"
  CACHE FILEPATH "unixODBC 2.3.14 source tarball for the installer-variant tests")
set(HYV_UNIXODBC_2314_DIR "${CMAKE_SOURCE_DIR}/build/third_party/unixodbc-2.3.14"
  CACHE PATH "Where the unixODBC 2.3.14 test build is kept")
set(HYV_UNIXODBC_2314_LIB "${HYV_UNIXODBC_2314_DIR}/prefix/lib")
# A deadlock inside the installer must fail a test fast, not hang the run.
set(HYV_INSTALLER_VARIANT_TIMEOUT 30)

if(HYV_BUILD_TESTS)
  add_custom_target(unixodbc_2314 ALL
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
    PROPERTIES LABELS unixodbc-2.3.14 TIMEOUT ${HYV_INSTALLER_VARIANT_TIMEOUT}
      ENVIRONMENT "HYV_INSTALLER_UNDER_TEST=${HYV_UNIXODBC_2314_LIB}")
endfunction()
