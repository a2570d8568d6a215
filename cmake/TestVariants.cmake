# Test variants of the shipped libraries.
#
# What ships carries no test hook. The tests still drive the very libraries that ship:
# the installer loads libhyvsetup.so, whose NEEDED libkqutl16.so and libwinui.so are
# matched by their SONAME against the objects the test process has loaded already. So a
# library with hooks is built a second time, from the same sources, with HYV_TEST_HOOKS
# defined: same file name and SONAME, in ${HYV_TEST_VARIANT_DIR} (build/lib/test-variant).
# A test program links the variants and finds them first on its run path; a program the
# tests start (hyvsetup, odbcinst) finds them through LD_LIBRARY_PATH. Nothing installs a
# variant, and the check package_carries_no_test_hooks proves that what the package holds
# exports no hook and reads no test-only variable.
#
# Cheap: only the sources that read HYV_TEST_HOOKS are compiled twice; the others are
# compiled once into an object library that both variants link.
#
# The variant directory also holds a symbolic link to every other file of build/lib, so
# that what a library finds beside itself (the terminal display, the desktop display's
# program, a module loaded from its own directory) is found beside the variant too.
set(HYV_TEST_VARIANT_DIR ${HYV_LIB_DIR}/test-variant)
if(HYV_BUILD_TESTS OR HYV_BUILD_BENCH)
  set(HYV_TEST_VARIANTS ON)
else()
  set(HYV_TEST_VARIANTS OFF)
endif()

# hyv_shared_library_with_test_variant(<name> SOURCES <files> HOOKED <files>
#                                      [LINK_PUBLIC <targets>] [LINK_PRIVATE <items>])
# Makes the shipped shared library <name> from SOURCES and, with tests or benchmarks,
# <name>_test_variant, the same library built with HYV_TEST_HOOKS. HOOKED are the
# sources (among SOURCES) that read the macro: they are compiled for each variant; the
# rest once, into <name>_shared_objects. A PUBLIC target that has a test variant itself
# is linked as that variant by the test variant. Compile settings that both variants
# share are set afterwards with hyv_both_variants().
function(hyv_shared_library_with_test_variant name)
  cmake_parse_arguments(L "" "" "SOURCES;HOOKED;LINK_PUBLIC;LINK_PRIVATE" ${ARGN})
  set(shared ${L_SOURCES})
  if(L_HOOKED)
    list(REMOVE_ITEM shared ${L_HOOKED})
  endif()
  # A source compiled once cannot have hooks: one that reads the macro must be HOOKED.
  foreach(source ${shared})
    file(STRINGS ${source} reads REGEX "HYV_TEST_HOOKS" LIMIT_COUNT 1)
    if(reads)
      message(FATAL_ERROR "${source} reads HYV_TEST_HOOKS: name it among HOOKED of ${name}")
    endif()
  endforeach()
  add_library(${name}_shared_objects OBJECT ${shared})
  target_link_libraries(${name}_shared_objects PUBLIC ${L_LINK_PUBLIC} PRIVATE ${L_LINK_PRIVATE})
  add_library(${name} SHARED ${L_HOOKED} $<TARGET_OBJECTS:${name}_shared_objects>)
  target_link_libraries(${name} PUBLIC ${L_LINK_PUBLIC} PRIVATE ${L_LINK_PRIVATE})
  set(targets ${name}_shared_objects ${name})
  if(HYV_TEST_VARIANTS)
    set(variant_links "")
    foreach(library ${L_LINK_PUBLIC})
      if(TARGET ${library}_test_variant)
        list(APPEND variant_links ${library}_test_variant)
      else()
        list(APPEND variant_links ${library})
      endif()
    endforeach()
    add_library(${name}_test_variant SHARED ${L_HOOKED} $<TARGET_OBJECTS:${name}_shared_objects>)
    target_link_libraries(${name}_test_variant PUBLIC ${variant_links} PRIVATE ${L_LINK_PRIVATE})
    # Whoever links the variant sees the hooks' declarations.
    target_compile_definitions(${name}_test_variant PUBLIC HYV_TEST_HOOKS)
    set_target_properties(${name}_test_variant PROPERTIES OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY ${HYV_TEST_VARIANT_DIR})
    # A link to the shipped file may stand where the variant goes (a library that got its
    # variant later): the linker would write through it, so it goes first.
    add_custom_command(TARGET ${name}_test_variant PRE_LINK
      COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE:${name}_test_variant> VERBATIM)
    list(APPEND targets ${name}_test_variant)
  endif()
  set_property(GLOBAL APPEND PROPERTY HYV_TEST_VARIANT_LIBRARIES ${name})
  set(HYV_VARIANT_TARGETS_OF_${name} ${targets} PARENT_SCOPE)
endfunction()

# hyv_both_variants(<name> <command> <arguments>...): runs a target_* command (without
# its target) on every target hyv_shared_library_with_test_variant made for <name>.
macro(hyv_both_variants name command)
  foreach(hyv_variant_target ${HYV_VARIANT_TARGETS_OF_${name}})
    cmake_language(CALL ${command} ${hyv_variant_target} ${ARGN})
  endforeach()
endmacro()

# hyv_use_test_variants(<target>): a test or benchmark program links the test variant of
# each library with one that it links, directly or through the libraries it links,
# ahead of the shipped ones that those libraries bring along (the linker takes the first
# library of a SONAME; the loader finds the variant first on the program's run path).
# A program that links none of them is left as it is. hyv_unit_test calls it for every
# test program. Nothing of the product may call it.
function(hyv_use_test_variants target)
  if(NOT HYV_TEST_VARIANTS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY HYV_TEST_VARIANT_LIBRARIES)
  get_target_property(linked ${target} LINK_LIBRARIES)
  if(NOT linked)
    return()
  endif()
  # Every target the program links, through the usage requirements of those it names.
  set(pending ${linked})
  set(reached "")
  while(pending)
    list(POP_FRONT pending item)
    if(NOT TARGET ${item} OR item IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${item})
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  set(variants "")
  foreach(library ${libraries})
    if(library IN_LIST reached OR ${library}_test_variant IN_LIST reached)
      list(APPEND variants ${library}_test_variant)
      list(REMOVE_ITEM linked ${library})
    endif()
  endforeach()
  if(NOT variants)
    return()
  endif()
  # The variants' files go to the linker ahead of every library (as link options, which
  # CMake puts before the objects and does not reorder): the first library of a SONAME is
  # the one it reads, and the shipped files that other libraries bring along later are
  # passed over. They stay on the program's NEEDED list even where it uses none of their
  # symbols itself, so that a library it loads later meets the variant, not the shipped
  # file beside that library. Linking the targets as well orders the build and brings
  # their usage requirements (HYV_TEST_HOOKS among them).
  set(files "")
  foreach(variant ${variants})
    list(APPEND files $<TARGET_FILE:${variant}>)
  endforeach()
  target_link_options(${target} PRIVATE LINKER:--push-state,--no-as-needed ${files} LINKER:--pop-state)
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES ${variants} ${linked})
  set_property(TARGET ${target} PROPERTY INSTALL_RPATH "${HYV_TEST_VARIANT_DIR}:${CMAKE_INSTALL_RPATH}")
  add_dependencies(${target} hyv_test_variant_neighbours)
endfunction()

# Called once every target exists (top-level CMakeLists.txt): the links to the other
# files of build/lib, made after every target that writes there is built.
function(hyv_finish_test_variants)
  if(NOT HYV_TEST_VARIANTS)
    return()
  endif()
  set(pending ${CMAKE_SOURCE_DIR})
  set(writers "")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        get_target_property(out ${t} LIBRARY_OUTPUT_DIRECTORY)
      elseif(type STREQUAL "EXECUTABLE")
        get_target_property(out ${t} RUNTIME_OUTPUT_DIRECTORY)
      else()
        continue()
      endif()
      if(out STREQUAL HYV_LIB_DIR)
        list(APPEND writers ${t})
      endif()
    endforeach()
  endwhile()
  add_custom_target(hyv_test_variant_neighbours ALL
    COMMAND ${CMAKE_COMMAND} -DLIB_DIR=${HYV_LIB_DIR} -DVARIANT_DIR=${HYV_TEST_VARIANT_DIR}
      -P ${CMAKE_SOURCE_DIR}/cmake/LinkTestVariantNeighbours.cmake
    COMMENT "Linking the test variants' neighbours" VERBATIM)
  if(writers)
    add_dependencies(hyv_test_variant_neighbours ${writers})
  endif()
  get_property(libraries GLOBAL PROPERTY HYV_TEST_VARIANT_LIBRARIES)
  foreach(library ${libraries})
    add_dependencies(hyv_test_variant_neighbours ${library}_test_variant)
  endforeach()
  if(NOT HYV_BUILD_TESTS)
    return()
  endif()
  # What ships exports no hook and reads no test variable (packaging/ checks the package
  # the same way); the check finds every hook and the variable in the variants.
  set(shipped "")
  foreach(t hyvos kqutl16 winui hyvsetup hyvtui hyvsetup_connect hyvsetup_gui hyvsetup_tool)
    if(TARGET ${t})
      list(APPEND shipped $<TARGET_FILE:${t}>)
    endif()
  endforeach()
  set(variant_files "")
  foreach(library ${libraries})
    list(APPEND variant_files $<TARGET_FILE:${library}_test_variant>)
  endforeach()
  set(check ${CMAKE_SOURCE_DIR}/packaging/tests/check_no_test_hooks.sh)
  add_test(NAME test_hooks.none_in_the_shipped_build COMMAND bash ${check} ${CMAKE_SOURCE_DIR} ${shipped})
  add_test(NAME test_hooks.found_in_the_test_variants
    COMMAND bash ${check} --must-find ${CMAKE_SOURCE_DIR} ${variant_files})
  set_tests_properties(test_hooks.none_in_the_shipped_build test_hooks.found_in_the_test_variants
    PROPERTIES TIMEOUT 60)
endfunction()
