# outpost_library(NAME SOURCES... [DEPS ...]): a static library of the project, warnings on.
function(outpost_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OUTPOST_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# outpost_test(NAME LABEL SOURCES... [DEPS ...] [NO_LEAK_CHECK]): a GoogleTest program whose cases ctest
# runs one by one. NO_LEAK_CHECK for a program that opens a window: the display and GL driver libraries
# keep what they allocate to the end.
function(outpost_test name label)
  cmake_parse_arguments(A "NO_LEAK_CHECK" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OUTPOST_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock outpost_test_main)
  set(_leaks "")
  if(A_NO_LEAK_CHECK)
    set(_leaks ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${label} ENVIRONMENT "OUTPOST_CONTENT=${PROJECT_SOURCE_DIR}/content" ${_leaks}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST)
endfunction()

# outpost_add_subfolders(DIR): adds every folder under DIR that has a CMakeLists.txt, in name order,
# leaving out those named in OUTPOST_SKIP.
function(outpost_add_subfolders dir)
  file(GLOB _dirs LIST_DIRECTORIES true ${dir}/*)
  list(SORT _dirs)
  foreach(d ${_dirs})
    get_filename_component(_m ${d} NAME)
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt AND NOT _m IN_LIST OUTPOST_SKIP)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# outpost_benchmark(NAME SOURCES... [DEPS ...]): a Google Benchmark program, part of the target
# "benchmarks" that scripts/bench builds.
function(outpost_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OUTPOST_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark_main)
  add_dependencies(benchmarks ${name})
endfunction()
