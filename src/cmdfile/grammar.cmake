# The parser generated from grammar.y is committed beside it, so a build needs
# no Bison. Where Bison is installed, the build regenerates the committed file
# whenever grammar.y changes; .ci/check-grammar fails if they disagree.
find_package(BISON QUIET)
if(BISON_FOUND)
  set(GRAMMAR_DIR ${CMAKE_CURRENT_SOURCE_DIR}/cmdfile)
  set(GRAMMAR_STAMP ${CMAKE_CURRENT_BINARY_DIR}/grammar.stamp)
  # Run in the source directory with relative names, so the output does not
  # depend on where the tree or the build lives. The rule's output is a stamp
  # in the build tree: a clean must never delete the committed parser.
  add_custom_command(
    OUTPUT ${GRAMMAR_STAMP}
    COMMAND ${BISON_EXECUTABLE} --no-lines -o grammar.tab.cpp grammar.y
    COMMAND ${CMAKE_COMMAND} -E touch ${GRAMMAR_STAMP}
    DEPENDS ${GRAMMAR_DIR}/grammar.y
    WORKING_DIRECTORY ${GRAMMAR_DIR}
    COMMENT "Generating cmdfile/grammar.tab.cpp with Bison ${BISON_VERSION}"
    VERBATIM)
  list(APPEND ROMCAST_SOURCES ${GRAMMAR_STAMP})
  set_source_files_properties(${GRAMMAR_DIR}/grammar.tab.cpp PROPERTIES
    OBJECT_DEPENDS ${GRAMMAR_STAMP})
endif()
