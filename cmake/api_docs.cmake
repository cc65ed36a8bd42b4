# SPDX-License-Identifier: MIT
# The engine's reference from its installed headers (Doxygen, Debian package doxygen): the target
# vexilant_api_docs, not built by default, fails on any warning, such as an undocumented
# declaration. docs/api/*.dox hold the namespace's page.
find_program(VEXILANT_DOXYGEN doxygen)
if(VEXILANT_DOXYGEN)
  set(VEXILANT_API_DOCS_DIR ${CMAKE_BINARY_DIR}/docs/api)
  list(TRANSFORM VEXILANT_ENGINE_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/engine/ OUTPUT_VARIABLE api_headers)
  file(GLOB api_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/api/*.dox)
  list(JOIN api_headers " " api_input)
  list(JOIN api_pages " " api_pages_input)
  set(VEXILANT_API_DOCS_INPUT "${api_input} ${api_pages_input}")
  configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${VEXILANT_API_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_command(OUTPUT ${VEXILANT_API_DOCS_DIR}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VEXILANT_API_DOCS_DIR}/html
    COMMAND ${VEXILANT_DOXYGEN} ${VEXILANT_API_DOCS_DIR}/Doxyfile
    DEPENDS ${api_headers} ${api_pages} ${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in
    COMMENT "Making the engine's reference (Doxygen)"
    VERBATIM)
  add_custom_target(vexilant_api_docs DEPENDS ${VEXILANT_API_DOCS_DIR}/html/index.html)
endif()
