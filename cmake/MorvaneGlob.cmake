# morvane_glob_library(name STATIC|SHARED dir [RECURSE] [EXCLUDE regex]) : a library made of
# every .cpp in `dir` (and its subfolders with RECURSE) except those matching the regex. A
# folder without any source is a configuration error, never a library silently not made.
function(morvane_glob_library name kind dir)
  cmake_parse_arguments(G "RECURSE" "EXCLUDE" "" ${ARGN})
  if(G_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  if(G_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${G_EXCLUDE}")
  endif()
  if(NOT sources)
    message(FATAL_ERROR "Library ${name}: ${dir} holds no source")
  endif()
  add_library(${name} ${kind} ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
endfunction()
