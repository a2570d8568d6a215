# The hardening that Debian's packages are built with (dpkg-buildflags with
# hardening=+all): checked string and memory functions in optimised builds, stack
# protectors, and a read-only GOT bound at load time. The package is made from the
# default build, so that build carries them. Sanitizer and fuzz builds bring their own
# instrumentation and go without.
#
# With the checked functions glibc also marks calls such as fchown as results to be
# used, and GCC warns even where the code discards them on purpose with (void); the
# other builds do not see those marks, so the warning is left out here too.
if(NOT HYV_SANITIZE AND NOT HYV_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-unused-result>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
