# The layer check (docs/LAYERS.md): included at the end of the top-level CMakeLists.txt,
# once every target exists. It writes what each product target links, one
# "target linked" line each, and registers the tests that run cmake/CheckLayers.cmake
# on the source tree and on a small tree that breaks every rule once.
set(HYV_LAYER_TARGETS hyvos hyvos_shared_objects winui winui_shared_objects hyvtui hyvsetup_gui kqutl16 kqutl16_shared_objects
    hyvsetup_objects hyvsetup hyvsetup_static hyvsetup_connect hyvsetup_cli hyvsetup_tool)
set(hyv_layer_links "")
foreach(target ${HYV_LAYER_TARGETS})
  if(NOT TARGET ${target})
    continue()
  endif()
  get_target_property(linked ${target} LINK_LIBRARIES)
  if(linked)
    foreach(library ${linked})
      string(APPEND hyv_layer_links "${target} ${library}\n")
    endforeach()
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/layer_links.txt "${hyv_layer_links}")

if(HYV_BUILD_TESTS)
  add_test(NAME layers.tree
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLINKS_FILE=${CMAKE_BINARY_DIR}/layer_links.txt
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
  # Ten broken rules (an include upward, of a stand-in's header, of a test header, a
  # dialog-manager header reaching up, the tool including a private header of the setup
  # library, a link upward, to a test-only target, to a test variant, to the test
  # framework, and the tool linking the setup library's objects): the check names each,
  # and nothing in the allowed files (the tool's include of the interface, its link of
  # libhyvsetup.so).
  set(hyv_layers_fixture ${CMAKE_SOURCE_DIR}/tests/layers_fixture)
  add_test(NAME layers.finds_each_broken_rule
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${hyv_layers_fixture} -DLINKS_FILE=${hyv_layers_fixture}/links.txt
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set_tests_properties(layers.finds_each_broken_rule PROPERTIES
    PASS_REGULAR_EXPRESSION "links the test variant kqutl16_test_variant.*10 dependencies point to a layer above or outside the product"
    FAIL_REGULAR_EXPRESSION "allowed\\.cpp|kqutl16/text\\.h \\(kqutl16\\)|links kqutl16 |links dl|tool\\) links hyvsetup_cli |tool\\) links hyvsetup of|hyvsetup/api\\.h")
  # Inside libhyvsetup.so: no folder's objects use a symbol defined in a folder above.
  add_test(NAME layers.setup_symbols
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:hyvsetup_objects>,|>"
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckObjectLayers.cmake)
  # Three small objects, one per folder: base uses one symbol of common (allowed) and one
  # of driver (refused).
  add_library(layers_symbols_fixture OBJECT ${hyv_layers_fixture}/symbols/common/below.cpp
    ${hyv_layers_fixture}/symbols/base/reader.cpp ${hyv_layers_fixture}/symbols/driver/table.cpp)
  add_test(NAME layers.finds_a_symbol_from_above
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:layers_symbols_fixture>,|>"
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckObjectLayers.cmake)
  set_tests_properties(layers.finds_a_symbol_from_above PROPERTIES
    PASS_REGULAR_EXPRESSION "base/reader\\.cpp\\.o uses fixtureTable, defined in driver/.*1 uses of a symbol from a folder above"
    FAIL_REGULAR_EXPRESSION "fixtureBelow")
  set_tests_properties(layers.tree layers.finds_each_broken_rule layers.setup_symbols layers.finds_a_symbol_from_above
    PROPERTIES TIMEOUT 60)
endif()
