# The sanitizers, by a project option that the presets set: a list as
# -fsanitize= takes it (address,undefined; the fuzz preset adds
# fuzzer-no-link), for every target of the build, compiled and linked alike.
# A finding stops the program rather than let it run on.
set(GJEJE_SANITIZE "" CACHE STRING "Sanitizers for every target, as -fsanitize= takes them: address,undefined")
if(GJEJE_SANITIZE)
  add_compile_options("-fsanitize=${GJEJE_SANITIZE}" -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options("-fsanitize=${GJEJE_SANITIZE}")
endif()
