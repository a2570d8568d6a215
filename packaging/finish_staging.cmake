# Run by cpack after it has installed into its staging directory and before it builds
# the package: strips the binaries and compresses the manual pages as Debian's tools
# do. CPACK_HYV_STRIP names the strip program of the build's toolchain.
#
# Shared libraries lose the symbols that are not needed for relocation, programs all
# of theirs; both lose the .comment and .note sections (not .note.gnu.build-id).
file(GLOB_RECURSE hyv_staged_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${hyv_staged_files})
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(arguments --remove-section=.comment --remove-section=.note)
  if(file MATCHES "\\.so(\\.[0-9.]+)?$")
    list(APPEND arguments --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_HYV_STRIP}" ${arguments} "${file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${file}")
  endif()
endforeach()

# Manual pages: gzip -9 without name or time stamp, so the package is reproducible.
set(hyv_manual_pages ${hyv_staged_files})
list(FILTER hyv_manual_pages INCLUDE REGEX "/share/man/man[1-9]/[^/]+\\.[1-9]$")
foreach(page ${hyv_manual_pages})
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot compress ${page}")
  endif()
endforeach()
