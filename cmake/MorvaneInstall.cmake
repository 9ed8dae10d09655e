# `cmake --install` lays the libraries out where Linux expects them:
#   <includedir>/            ecr.h, pos.h, host_window.h
#   <libdir>/                libecr.so.1, libpos.so.1 (and the development links libecr.so, libpos.so)
#   <libdir>/morvane/        what they need and nobody links directly: the platform layer and
#                            the stand-ins for the maker's link libraries
#   <libdir>/morvane/components/  the communication component and its registry
#   <libdir>/pkgconfig/      ecr.pc, pos.pc
#   <bindir>/                the device emulators (emu-*)
#   <docdir>/                the integrator's guides and their first programs
# The RPATHs (morvane_deliverable) name both this layout and the build tree's, so the same
# binaries run in both places without LD_LIBRARY_PATH.

set(MORVANE_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/morvane)

function(morvane_install_if_target destination)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      install(TARGETS ${target}
              LIBRARY DESTINATION ${destination}
              RUNTIME DESTINATION ${destination})
    endif()
  endforeach()
endfunction()

install(FILES ${CMAKE_SOURCE_DIR}/include/ecr.h ${CMAKE_SOURCE_DIR}/include/pos.h
              ${CMAKE_SOURCE_DIR}/include/host_window.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(library ecr pos)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()
morvane_install_if_target(${MORVANE_PRIVATE_LIBDIR} platform varlek quintrel)

if(TARGET kelvox_component)
  install(TARGETS kelvox_component LIBRARY DESTINATION ${MORVANE_PRIVATE_LIBDIR}/components)
  install(FILES ${CMAKE_BINARY_DIR}/lib/components/registry.txt
          DESTINATION ${MORVANE_PRIVATE_LIBDIR}/components)
endif()

morvane_install_if_target(${CMAKE_INSTALL_BINDIR}
  emu-serial-register emu-session-register emu-component-register emu-pos-terminal emu-modem)

# pkg-config files. The prefix is found from where the file itself lies, so an installed tree
# moved elsewhere (or unpacked into a DESTDIR) still gives the right folders.
file(RELATIVE_PATH MORVANE_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" MORVANE_PC_TO_PREFIX "${MORVANE_PC_TO_PREFIX}")
foreach(library ecr pos)
  if(TARGET ${library})
    configure_file(${CMAKE_SOURCE_DIR}/cmake/${library}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/docs/ecr.md ${CMAKE_SOURCE_DIR}/docs/pos.md ${CMAKE_SOURCE_DIR}/docs/platform.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.c" PATTERN "*.sh")
