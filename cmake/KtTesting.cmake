# Helpers for a folder's tests, benchmarks and fuzz targets.
#
#   kt_add_gtest(<target> LABELS <l>... SOURCES <s>... [LIBS <lib>...] [RIG [FIXTURE <f>]])
#     A GoogleTest program whose tests CTest discovers and labels. With RIG the
#     tests are also labelled "rig" and share the run's single test rig
#     (ejabberd and the proxies); they find it through the KT_RIG_ENV file.
#     FIXTURE names another fixture to require instead of "rig" (one that
#     itself requires "rig", such as the service simulator's).
#
#   kt_add_benchmark(<target> SOURCES <s>... [LIBS <lib>...])
#     A Google Benchmark program; never run by CTest, and so left out of the
#     default build: the target all_benchmarks builds every one (the test
#     command builds them in its sanitized tree, to keep them building).
#
#   kt_add_fuzzer(<target> SOURCES <s>... [LIBS <lib>...] [CORPUS <dir>])
#     A libFuzzer target (LLVMFuzzerTestOneInput). With KT_FUZZ (clang) it is a
#     real fuzzer, part of the target all_fuzzers, and CTest runs it for
#     KT_FUZZ_SECONDS (label "fuzz"), and every library it calls carries
#     coverage counters too; otherwise it is built as a replay program that CTest runs
#     over every file of CORPUS, so the seeds run under the sanitizers.

set(KT_FUZZ_SECONDS 20 CACHE STRING "how long CTest runs each fuzz target")
set(KT_RIG_ENV "${CMAKE_BINARY_DIR}/rig/rig.env" CACHE INTERNAL "rig description file")

function(kt_add_gtest target)
  cmake_parse_arguments(ARG "RIG" "FIXTURE" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} kt_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_FIXTURE)
    set(ARG_FIXTURE rig)
  endif()
  # Discovered tests take single-valued properties only, so the labels are
  # joined into one ("netsession-rig"); `ctest -L` matches any part of it.
  set(labels ${ARG_LABELS})
  if(ARG_RIG)
    list(APPEND labels rig)
  endif()
  list(REMOVE_DUPLICATES labels)
  list(JOIN labels "-" label)
  set(props LABELS "${label}" ENVIRONMENT "KT_RIG_ENV=${KT_RIG_ENV}")
  if(ARG_RIG)
    list(APPEND props FIXTURES_REQUIRED ${ARG_FIXTURE})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

if(NOT TARGET all_benchmarks)
  add_custom_target(all_benchmarks)
endif()

function(kt_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(all_benchmarks ${target})
endfunction()

if(KT_FUZZ AND NOT TARGET all_fuzzers)
  add_custom_target(all_fuzzers)
  # Coverage counters in every library the harnesses call, not only in the
  # harnesses, so that libFuzzer sees the code it explores; the fuzzer's own
  # runtime is linked into the harnesses alone (kt_add_fuzzer).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(kt_add_fuzzer target)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  if(KT_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(all_fuzzers ${target})
    # New inputs go to a folder of the build; the seeds stay as they are.
    # A single input may take seconds on a loaded machine (the image decoder's
    # largest allowed screen, instrumented): the per-input bound is for hangs.
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}-corpus")
    file(MAKE_DIRECTORY "${work}")
    add_test(NAME ${target}.fuzz
      COMMAND ${target} -max_total_time=${KT_FUZZ_SECONDS} -timeout=60 -rss_limit_mb=4096 "${work}" ${ARG_CORPUS})
    set_tests_properties(${target}.fuzz PROPERTIES LABELS fuzz TIMEOUT 600)
  else()
    if(NOT TARGET kt_fuzz_replay_main)
      add_library(kt_fuzz_replay_main OBJECT "${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp")
    endif()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:kt_fuzz_replay_main>)
    if(ARG_CORPUS)
      add_test(NAME ${target}.replay COMMAND ${target} "${ARG_CORPUS}")
      set_tests_properties(${target}.replay PROPERTIES LABELS fuzz)
    endif()
  endif()
endfunction()
