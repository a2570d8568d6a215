# Every shared library and loadable module of the project is linked with
# -Wl,--no-undefined: a library must name, through its own link line, every library
# whose symbols it uses. A symbol that only a later layer defines is then a link error
# here, not a failure at load time in some other program.
#
# The sanitizer build keeps the check: GCC links its sanitizer runtimes into shared
# libraries as well (as shared libraries). The fuzz build (clang) goes without: clang
# links its runtimes statically into the programs only, and a library linked against the
# shared runtimes would meet a second copy there.
if(NOT HYV_FUZZ)
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--no-undefined")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,--no-undefined")
endif()
