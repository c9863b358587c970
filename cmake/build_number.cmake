# The build number that romcast --toolversion reports.
#
# Four groups joined by '-', each made of the characters 0-9 and A-Z only:
#   1. build date and hour in UTC, YYMMDDHH (SOURCE_DATE_EPOCH is honoured);
#   2. the building account, upper-cased, at most 8 characters;
#   3. the compiler: first letter of its id and the digits of its version
#      (GNU 13.2.0 -> G1320);
#   4. the build configuration: known names become two-letter codes
#      (Debug DB, Release RL, RelWithDebInfo RD, MinSizeRel MS), other names
#      are kept (at most 8 characters); a sanitizer build appends SZ.
# Characters outside 0-9A-Z are dropped, an empty group becomes X, and then
# every character is replaced through a fixed substitution:
#   plain  0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ
#   coded  Q7XM2KD9RBZ5TWC0HFJ1V8NPLE4YAG3SUI6O
# The generated source is rewritten only when the number changes, so a build
# relinks for it at most once an hour.
#
# Included from a CMakeLists.txt: defines romcast_add_build_number(<target>).
# Run with -P (OUT, COMPILER_ID, COMPILER_VERSION, CONFIG, SANITIZE): writes OUT.

if(CMAKE_SCRIPT_MODE_FILE)
  set(plain "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")
  set(coded "Q7XM2KD9RBZ5TWC0HFJ1V8NPLE4YAG3SUI6O")

  function(clean_group text limit out)
    string(TOUPPER "${text}" text)
    string(REGEX REPLACE "[^0-9A-Z]" "" text "${text}")
    if(limit GREATER 0)
      string(SUBSTRING "${text}" 0 ${limit} text)
    endif()
    if(text STREQUAL "")
      set(text "X")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
  endfunction()

  function(encode_group text out)
    set(result "")
    string(LENGTH "${text}" n)
    math(EXPR last "${n} - 1")
    foreach(k RANGE 0 ${last})
      string(SUBSTRING "${text}" ${k} 1 c)
      string(FIND "${plain}" "${c}" at)
      string(SUBSTRING "${coded}" ${at} 1 c)
      string(APPEND result "${c}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
  endfunction()

  string(TIMESTAMP stamp "%y%m%d%H" UTC)

  set(account "$ENV{USER}")
  if(account STREQUAL "")
    set(account "$ENV{LOGNAME}")
  endif()
  if(account STREQUAL "")
    execute_process(COMMAND id -un OUTPUT_VARIABLE account ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  clean_group("${account}" 8 account)

  string(SUBSTRING "${COMPILER_ID}" 0 1 compiler)
  string(APPEND compiler "${COMPILER_VERSION}")
  clean_group("${compiler}" 0 compiler)

  set(config_codes Debug DB Release RL RelWithDebInfo RD MinSizeRel MS)
  list(FIND config_codes "${CONFIG}" at)
  if(at GREATER_EQUAL 0 AND NOT CONFIG STREQUAL "")
    math(EXPR at "${at} + 1")
    list(GET config_codes ${at} config)
  else()
    clean_group("${CONFIG}" 8 config)
  endif()
  if(SANITIZE)
    string(APPEND config "SZ")
  endif()

  set(number "")
  foreach(group stamp account compiler config)
    encode_group("${${group}}" coded_group)
    if(number STREQUAL "")
      set(number "${coded_group}")
    else()
      string(APPEND number "-${coded_group}")
    endif()
  endforeach()

  string(CONCAT content
    "// Generated when romcast is built, by cmake/build_number.cmake.\n"
    "extern const char romcast_build_number[] = \"${number}\";\n")
  set(old "")
  if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${OUT}" "${content}")
  endif()
  return()
endif()

set(ROMCAST_BUILD_NUMBER_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(romcast_add_build_number target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/build_number.cpp)
  add_custom_target(${target}_build_number
    COMMAND ${CMAKE_COMMAND} -DOUT=${out}
            -DCOMPILER_ID=${CMAKE_CXX_COMPILER_ID}
            -DCOMPILER_VERSION=${CMAKE_CXX_COMPILER_VERSION}
            -DCONFIG=${CMAKE_BUILD_TYPE}
            -DSANITIZE=${ROMCAST_SANITIZE}
            -P ${ROMCAST_BUILD_NUMBER_SCRIPT}
    BYPRODUCTS ${out}
    COMMENT "Build number"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  add_dependencies(${target} ${target}_build_number)
endfunction()
