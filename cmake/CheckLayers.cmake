# Checks that the product's files and targets depend only on the layers below them
# (docs/LAYERS.md): cmake -DSOURCE_DIR=<tree> [-DLINKS_FILE=<file>] -P CheckLayers.cmake
#
# Includes: every #include "..." of a product source, and of each header a product source
# reaches, is resolved to the file it names and that file's layer, which must be one the
# including file's layer may use. No product file includes a test file (a *_test.cpp, a
# *test_support*.h, anything under tests/, test_display/ or testdata/) or a stand-in's
# file. (A header that only tests include is a test's helper, not a product file.)
# Links: LINKS_FILE holds "target linked" lines (written at configure time by
# cmake/Layers.cmake); a product target may link only product targets of the layers it
# may use, and never a test-only one (a test variant of a library included).
# Every violation is printed; the script fails when there is one.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is required")
endif()

# What each layer may include or link, itself included.
set(may_os os)
set(may_winui winui os)
set(may_tui tui winui os)
set(may_gui gui winui os)
set(may_kqutl16 kqutl16 winui os)
set(may_interface interface kqutl16 winui os)
set(may_common common interface kqutl16 winui os)
set(may_base base common interface kqutl16 winui os)
set(may_driver driver base common interface kqutl16 winui os)
set(may_helper helper driver base common interface kqutl16 winui os)
# The command-line tool is a client of the setup library like any other: its interface
# only, and the libraries below it.
set(may_tool tool interface kqutl16 winui os)
# The stand-ins are outside the product; of the product they use only the interface
# they implement.
set(may_standins standins)

# The layer of a file of the tree, by its path relative to SOURCE_DIR: "test", "other",
# or a product layer.
function(layer_of rel out)
  if(rel MATCHES "(^|/)[^/]*_test\\.cpp$" OR rel MATCHES "test_support[^/]*\\.h$" OR rel MATCHES "^tests/"
     OR rel MATCHES "/test_display/" OR rel MATCHES "^platform/os/testing/" OR rel MATCHES "/testdata/" OR rel MATCHES "^bench/")
    set(layer test)
  elseif(rel MATCHES "^standins/")
    set(layer standins)
  elseif(rel MATCHES "^platform/os/")
    set(layer os)
  elseif(rel MATCHES "^platform/winui/")
    set(layer winui)
  elseif(rel MATCHES "^platform/tui/")
    set(layer tui)
  elseif(rel MATCHES "^platform/gui/")
    set(layer gui)
  elseif(rel MATCHES "^platform/kqutl16/")
    set(layer kqutl16)
  elseif(rel MATCHES "^setup/include/")
    set(layer interface)
  elseif(rel MATCHES "^setup/common/")
    set(layer common)
  elseif(rel MATCHES "^setup/base/")
    set(layer base)
  elseif(rel MATCHES "^setup/driver/")
    set(layer driver)
  elseif(rel MATCHES "^setup/connect_helper/")
    set(layer helper)
  elseif(rel MATCHES "^tools/hyvsetup/")
    set(layer tool)
  else()
    set(layer other)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Where the build finds an included name (the targets' include directories).
set(include_roots platform/os/include platform/os/testing platform/winui/include platform/winui/test_display platform/kqutl16/include setup/include setup
    standins/include tests/support)

file(GLOB_RECURSE all_files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/setup/*.cpp ${SOURCE_DIR}/setup/*.h
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/standins/*.cpp ${SOURCE_DIR}/standins/*.h
  ${SOURCE_DIR}/tests/*.h)
set(violations 0)

# The product's files: its sources, and the headers they reach. A header that only tests
# include (a test's helper beside the code it tests) is no product file.
set(pending "")
foreach(rel ${all_files})
  layer_of(${rel} layer)
  if(rel MATCHES "\\.cpp$" AND NOT layer STREQUAL "test" AND NOT layer STREQUAL "other")
    list(APPEND pending ${rel})
  endif()
endforeach()
set(seen ${pending})

while(pending)
  list(POP_FRONT pending rel)
  layer_of(${rel} from)
  get_filename_component(dir ${rel} DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    # The file the name reaches: beside the including file first, then the include roots.
    set(target "")
    foreach(base ${dir} ${include_roots})
      if(EXISTS ${SOURCE_DIR}/${base}/${name})
        cmake_path(SET full NORMALIZE ${SOURCE_DIR}/${base}/${name})
        file(RELATIVE_PATH target ${SOURCE_DIR} ${full})
        break()
      endif()
    endforeach()
    if(target STREQUAL "")
      continue()  # a system or generated header
    endif()
    layer_of(${target} to)
    set(allowed ${may_${from}})
    if(from STREQUAL "standins" AND target STREQUAL "setup/include/hyvsetup/server_client_interface.h")
      continue()
    endif()
    if(to STREQUAL "test")
      message("${rel}: includes the test file ${target}")
      math(EXPR violations "${violations} + 1")
    elseif(NOT to IN_LIST allowed)
      message("${rel} (${from}): includes ${target} of the layer ${to}")
      math(EXPR violations "${violations} + 1")
    elseif(NOT target IN_LIST seen)
      list(APPEND seen ${target})
      list(APPEND pending ${target})
    endif()
  endforeach()
endwhile()

if(LINKS_FILE)
  # The layer of each target; targets not named are test-only or outside the product.
  set(target_layer_hyvos os)
  set(target_layer_hyvos_shared_objects os)
  set(target_layer_winui winui)
  set(target_layer_winui_shared_objects winui)
  set(target_layer_hyvtui tui)
  set(target_layer_hyvsetup_gui gui)
  set(target_layer_kqutl16 kqutl16)
  set(target_layer_kqutl16_shared_objects kqutl16)
  set(target_layer_hyvsetup_objects driver)
  set(target_layer_hyvsetup driver)
  set(target_layer_hyvsetup_static driver)
  set(target_layer_hyvsetup_connect helper)
  set(target_layer_hyvsetup_cli tool)
  set(target_layer_hyvsetup_tool tool)
  set(product_targets hyvos hyvos_shared_objects winui winui_shared_objects hyvtui hyvsetup_gui kqutl16 kqutl16_shared_objects
      hyvsetup_objects hyvsetup hyvsetup_static hyvsetup_connect hyvsetup_cli hyvsetup_tool)
  # What a target is when another links it, where that differs from its own layer: a
  # client that links the shared setup library uses its exported interface, never its
  # objects (hyvsetup_objects, hyvsetup_static stay the driver layer).
  set(linked_layer_hyvsetup interface)
  file(STRINGS ${LINKS_FILE} links)
  foreach(link ${links})
    string(REPLACE " " ";" pair "${link}")
    list(GET pair 0 from_target)
    list(GET pair 1 to_target)
    if(NOT from_target IN_LIST product_targets)
      continue()
    endif()
    set(from ${target_layer_${from_target}})
    if(to_target IN_LIST product_targets)
      set(to ${target_layer_${to_target}})
      if(DEFINED linked_layer_${to_target})
        set(to ${linked_layer_${to_target}})
      endif()
      set(allowed ${may_${from}})
      if(NOT to IN_LIST allowed)
        message("target ${from_target} (${from}) links ${to_target} of the layer ${to}")
        math(EXPR violations "${violations} + 1")
      endif()
    elseif(to_target MATCHES "_test_variant$")
      # The libraries built again with their test hooks (cmake/TestVariants.cmake).
      message("target ${from_target} links the test variant ${to_target}, which only tests may link")
      math(EXPR violations "${violations} + 1")
    elseif(to_target MATCHES "::|^-|^[a-z0-9_]+$" AND NOT to_target MATCHES "^(hyv|winui|kqutl16|memr16xo|bind16xo)")
      # A system library (dl, pthread, odbcinst, PkgConfig::NCURSESW) or a link option.
      if(to_target MATCHES "^GTest::")
        message("target ${from_target} links the test framework ${to_target}")
        math(EXPR violations "${violations} + 1")
      endif()
    else()
      message("target ${from_target} links ${to_target}, which is no part of the product")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endif()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} dependencies point to a layer above or outside the product")
endif()
message(STATUS "Every include and link points to a layer below")
