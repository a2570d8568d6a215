# Every shared library and loadable module of the project is linked with
# -Wl,--no-undefined: a library must name, through its own link line, every library
# whose symbols it uses. A symbol that only a later layer defines is then a link error
# here, not a failure at load time in some other program.
#
# The sanitizer builds keep the check: GCC links its sanitizer runtimes into shared
# libraries as well (as shared libraries). Clang does not unless told to, so the fuzz
# build (clang) links them as shared libraries too.
set(HYV_NO_UNDEFINED_FLAGS "-Wl,--no-undefined")
if(HYV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  string(APPEND HYV_NO_UNDEFINED_FLAGS " -shared-libsan")
endif()
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${HYV_NO_UNDEFINED_FLAGS}")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${HYV_NO_UNDEFINED_FLAGS}")
