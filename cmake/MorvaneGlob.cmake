# morvane_glob_library(name STATIC|SHARED dir [EXCLUDE regex]) : a library made of every
# .cpp in `dir` (not recursive) except those matching the regex. Nothing is made while the
# folder holds no source yet, so a module can join the build file by file.
function(morvane_glob_library name kind dir)
  cmake_parse_arguments(G "" "EXCLUDE" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(G_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${G_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} ${kind} ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  endif()
endfunction()
