# Warnings as errors on our own code only (Qt's and GoogleTest's headers come in as system headers).
function(ktm20_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Globs the sources of one folder (not recursive). New files are picked up at the next build.
function(ktm20_glob out)
  set(_all)
  foreach(dir IN LISTS ARGN)
    file(GLOB _files CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND _all ${_files})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()
