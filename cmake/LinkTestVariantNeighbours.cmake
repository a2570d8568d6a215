# cmake -DLIB_DIR=<build/lib> -DVARIANT_DIR=<build/lib/test-variant> -P LinkTestVariantNeighbours.cmake
# Gives every file of LIB_DIR that has no test variant a relative symbolic link in
# VARIANT_DIR, so that a test variant finds its neighbours beside itself (libraries,
# programs, resource files; not directories or hidden files, which hold state such as
# the stand-in's). A variant (a real file there) is left alone; a link whose file is
# gone is removed.
file(MAKE_DIRECTORY ${VARIANT_DIR})
file(GLOB present RELATIVE ${VARIANT_DIR} LIST_DIRECTORIES false ${VARIANT_DIR}/*)
foreach(name ${present})
  if(IS_SYMLINK ${VARIANT_DIR}/${name} AND (NOT EXISTS ${LIB_DIR}/${name} OR IS_DIRECTORY ${LIB_DIR}/${name}))
    file(REMOVE ${VARIANT_DIR}/${name})
  endif()
endforeach()
file(GLOB names RELATIVE ${LIB_DIR} LIST_DIRECTORIES false ${LIB_DIR}/*)
foreach(name ${names})
  if(name MATCHES "^\\.")
    continue()
  endif()
  if(NOT EXISTS ${VARIANT_DIR}/${name} AND NOT IS_SYMLINK ${VARIANT_DIR}/${name})
    file(CREATE_LINK ../${name} ${VARIANT_DIR}/${name} SYMBOLIC)
  endif()
endforeach()
