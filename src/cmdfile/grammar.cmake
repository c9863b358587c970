# The parser generated from grammar.y is committed beside it, so a build needs
# no Bison. Where Bison is installed, the build regenerates the committed file
# whenever grammar.y changes; .ci/check-grammar fails if they disagree.
find_package(BISON QUIET)
if(BISON_FOUND)
  set(GRAMMAR_DIR ${CMAKE_CURRENT_SOURCE_DIR}/cmdfile)
  # Run in the source directory with relative names, so the output does not
  # depend on where the tree or the build lives.
  add_custom_command(
    OUTPUT ${GRAMMAR_DIR}/grammar.tab.cpp
    COMMAND ${BISON_EXECUTABLE} --no-lines -o grammar.tab.cpp grammar.y
    DEPENDS ${GRAMMAR_DIR}/grammar.y
    WORKING_DIRECTORY ${GRAMMAR_DIR}
    COMMENT "Generating cmdfile/grammar.tab.cpp with Bison ${BISON_VERSION}"
    VERBATIM)
endif()
