# Where things are installed, as the programs see it: every folder relative to
# the programs' folder, so an installed tree works wherever it is put and no
# path of the build or source tree ends up in an installed program.
set(TESSALY_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tessaly)
set(TESSALY_LIBRARIES_DIR ${CMAKE_INSTALL_LIBDIR}/tessaly)
file(RELATIVE_PATH tessaly_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tessaly)
file(RELATIVE_PATH tessaly_libraries_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/tessaly)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/install_layout.cpp PROPERTIES COMPILE_DEFINITIONS
  "TESSALY_DATA_FROM_BIN=\"${tessaly_data_from_bin}\";TESSALY_LIBRARIES_FROM_BIN=\"${tessaly_libraries_from_bin}\"")

# A program run from the build tree finds the same data in <build>/share/tessaly
# (see platform/install_layout.h), linked to the sources so edits show at once.
set(TESSALY_DATA_SOURCES
  help ${CMAKE_SOURCE_DIR}/src/resources/help
  scenarios ${CMAKE_SOURCE_DIR}/scenarios)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/tessaly)
set(entries ${TESSALY_DATA_SOURCES})
while(entries)
  list(POP_FRONT entries name source)
  file(CREATE_LINK ${source} ${CMAKE_BINARY_DIR}/share/tessaly/${name} SYMBOLIC)
endwhile()
