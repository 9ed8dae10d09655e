# Helpers shared by every module's CMakeLists.txt.

# morvane_add_modules(dir ...): adds each folder, in the order given. A folder without its
# CMakeLists.txt is a configuration error: a module is never left out of the build silently.
function(morvane_add_modules)
  foreach(dir IN LISTS ARGN)
    if(IS_ABSOLUTE "${dir}")
      set(path "${dir}")
    else()
      set(path "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
    endif()
    if(NOT EXISTS "${path}/CMakeLists.txt")
      message(FATAL_ERROR "Module ${dir} is listed in ${CMAKE_CURRENT_LIST_FILE} but ${path}/CMakeLists.txt does not exist")
    endif()
    add_subdirectory("${path}")
  endforeach()
endfunction()

# A deliverable (shared library or program) finds the project's libraries beside itself or in
# ../lib, so build/bin/morvane runs from any folder without LD_LIBRARY_PATH; the same RPATH
# also names the installed layout (MORVANE_INSTALL_RPATH, cmake/MorvaneInstall.cmake).
function(morvane_deliverable target)
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/../lib:$ORIGIN:${MORVANE_INSTALL_RPATH}")
endfunction()

# One of the two public libraries: versioned (libecr.so.1), with the unversioned name kept as
# the build's stable output and the link name of the development files.
function(morvane_public_library target)
  set_target_properties(${target} PROPERTIES
    VERSION ${MORVANE_LIBRARY_VERSION}
    SOVERSION ${MORVANE_LIBRARY_SOVERSION})
endfunction()

# morvane_test(NAME name SOURCES ... LIBS ... [ENV VAR=value ...])
# One GoogleTest executable; every TEST in it becomes its own CTest test, so each runs in a
# process of its own (the libraries keep per-process state), labelled with the executable's name
# so a build that makes only some of them (a sanitizer run) can run just those.
function(morvane_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT MORVANE_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    MORVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    MORVANE_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    MORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Under the sanitizers every test runs several times slower (a kill-point run forks hundreds
  # of instrumented children).
  set(timeout 120)
  if(MORVANE_SANITIZE)
    set(timeout 600)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout} LABELS ${T_NAME} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()

# morvane_fuzz_target(NAME name SOURCES ... LIBS ... [CORPUS dir])
# The same source serves two builds. With MORVANE_FUZZ (clang) it is a libFuzzer binary in
# build/fuzz; otherwise a replay program that feeds every file of its seed corpus through
# the target, registered as a test, so the seeds are checked on every build.
function(morvane_fuzz_target)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(MORVANE_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    if(F_CORPUS)
      add_test(NAME ${F_NAME}.seeds COMMAND ${F_NAME} ${F_CORPUS})
    endif()
  endif()
  if(F_CORPUS)
    set_property(TARGET ${F_NAME} PROPERTY MORVANE_CORPUS ${F_CORPUS})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${F_NAME} ${F_CORPUS}\n")
  else()
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${F_NAME} -\n")
  endif()
endfunction()

# morvane_export_map(target mapfile): a shared library exports only what its version script
# names. Outside the fuzz build it must also resolve every symbol itself; in the fuzz build
# the coverage and sanitizer hooks come from the fuzzer driver of each target instead.
function(morvane_export_map target map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  if(NOT MORVANE_FUZZ)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
