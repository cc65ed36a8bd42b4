# SPDX-License-Identifier: MIT
# The engine installed for other programs: its headers under <includedir>/vexilant, the static and
# the shared library, a CMake package (find_package(Vexilant) giving Vexilant::engine and
# Vexilant::engine_shared) and a pkg-config module (vexilant).
include(CMakePackageConfigHelpers)
set(VEXILANT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vexilant)

set_target_properties(vexilant_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(vexilant_engine_shared PROPERTIES EXPORT_NAME engine_shared)
install(TARGETS vexilant_engine vexilant_engine_shared EXPORT VexilantTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT engine
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT engine
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The public headers: the interface other programs build against, each including only headers of
# this list (install.engine_package compiles each alone against the installed tree; docs/
# architecture.md says what each offers). The rest of engine/ (the step's paths, the expansion,
# the octant store, the format readers, the text helpers, the viewer's lax readers) is the
# library's own and may change between releases. Recorded in the cache for install.tree.
set(VEXILANT_ENGINE_PUBLIC_HEADERS
    api.h cell_picture.h cell_types.h census.h grid.h grid_limits.h grid_suffix.h orbit.h pattern_file.h
    pattern_placement.h pattern_reader.h refusal.h rle_writer.h rule_notation.h user_values.h worker_pool.h
    CACHE INTERNAL "The engine's installed headers")
list(TRANSFORM VEXILANT_ENGINE_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/engine/
     OUTPUT_VARIABLE engine_public_header_files)
install(FILES ${engine_public_header_files} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vexilant COMPONENT engine)
install(EXPORT VexilantTargets NAMESPACE Vexilant:: DESTINATION ${VEXILANT_CMAKE_DIR} COMPONENT engine)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VexilantConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VexilantConfig.cmake INSTALL_DESTINATION ${VEXILANT_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VexilantConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VexilantConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/VexilantConfigVersion.cmake
        DESTINATION ${VEXILANT_CMAKE_DIR} COMPONENT engine)

# pkg-config: the libdir and includedir are written relative to the prefix, so the tree can move.
file(RELATIVE_PATH VEXILANT_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VEXILANT_PC_TO_PREFIX "${VEXILANT_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vexilant.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vexilant.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vexilant.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT engine)
