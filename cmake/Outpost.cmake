# outpost_library(NAME SOURCES... [DEPS ...]): a static library of the project, warnings on.
function(outpost_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OUTPOST_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# outpost_test(NAME LABEL SOURCES... [DEPS ...]): a GoogleTest program whose cases ctest runs one by one.
function(outpost_test name label)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OUTPOST_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock outpost_test_main)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${label} ENVIRONMENT "OUTPOST_CONTENT=${PROJECT_SOURCE_DIR}/content"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST)
endfunction()
