# Warnings for every target of the project. They become errors where
# CMAKE_COMPILE_WARNING_AS_ERROR is on, as every preset sets it when the
# environment has CI set (CI=true).
function(gjeje_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(
      ${target}
      PRIVATE -Wall
              -Wextra
              -Wpedantic
              -Wshadow
              -Wconversion
              -Wsign-conversion
              -Wold-style-cast
              -Wnon-virtual-dtor
              -Wcast-align
              -Wdouble-promotion
              -Wformat=2
              -Wimplicit-fallthrough)
  endif()
endfunction()
