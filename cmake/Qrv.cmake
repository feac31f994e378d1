# Helpers shared by every folder's CMakeLists.txt.

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(qrv_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qrv_add_test(NAME n LABEL l SOURCES ... LIBS ... [ENV ...] [TIMEOUT s])
# One GoogleTest executable; each test case becomes a CTest test carrying the
# folder label, run headless.
function(qrv_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT QRV_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE QRV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QRV_FIXTURE_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures" QRV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()

# qrv_add_fuzzer(NAME n SOURCES ... LIBS ... [SECONDS s])
# In the fuzz build (clang, QRV_FUZZ=ON) a libFuzzer binary with a smoke test
# of a few seconds; in the normal build the same entry point is linked with a
# small driver that replays the files given on the command line, so the
# target always compiles and a crash input can be replayed under gdb.
function(qrv_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 5)
  endif()
  if(QRV_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${F_NAME})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus)
    add_test(NAME fuzz_${F_NAME}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=allocator_may_return_null=0:detect_leaks=1
        $<TARGET_FILE:${F_NAME}> -max_total_time=${F_SECONDS} -rss_limit_mb=1024
        -malloc_limit_mb=256 -timeout=10 -print_final_stats=0 ${corpus})
    set_tests_properties(fuzz_${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 120
      FIXTURES_REQUIRED fuzzcorpus_${F_NAME})
    add_test(NAME fuzzcorpus_${F_NAME} COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus})
    set_tests_properties(fuzzcorpus_${F_NAME} PROPERTIES FIXTURES_SETUP fuzzcorpus_${F_NAME} LABELS fuzz)
    # For `make fuzz-long`: every target with its program and its corpus.
    set_property(GLOBAL APPEND PROPERTY QRV_FUZZERS "${F_NAME} $<TARGET_FILE:${F_NAME}> ${corpus}")
  elseif(QRV_BUILD_TESTS)
    add_executable(${F_NAME} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay.cpp)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  endif()
endfunction()

# qrv_add_sanitized_check(NAME n LABEL l SOURCES ... LIBS ... [TIMEOUT s])
# A plain program with its own main that exits non-zero on a failure: a test
# labelled `l` in the normal build, and in the fuzz build (ASan/UBSan) a test
# labelled `fuzz`, so that `make fuzz` runs it under the sanitizers.
function(qrv_add_sanitized_check)
  cmake_parse_arguments(C "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT C_TIMEOUT)
    set(C_TIMEOUT 120)
  endif()
  if(QRV_FUZZ)
    set(label fuzz)
  elseif(QRV_BUILD_TESTS)
    set(label ${C_LABEL})
  else()
    return()
  endif()
  add_executable(${C_NAME} ${C_SOURCES})
  target_link_libraries(${C_NAME} PRIVATE ${C_LIBS})
  target_compile_definitions(${C_NAME} PRIVATE QRV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(QRV_FUZZ)
    add_dependencies(fuzzers ${C_NAME})
  endif()
  add_test(NAME ${C_NAME} COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $<TARGET_FILE:${C_NAME}>)
  set_tests_properties(${C_NAME} PROPERTIES LABELS ${label} TIMEOUT ${C_TIMEOUT})
endfunction()

# qrv_add_bench(NAME n SOURCES ... LIBS ...): a Google Benchmark program,
# built with everything else and never run by the tests.
function(qrv_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT QRV_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(${B_NAME} PRIVATE QRV_BENCH_DIR="${CMAKE_BINARY_DIR}/bench")
  add_dependencies(${B_NAME} bench_read_floor bench_bare_window bench_readings_pass)
endfunction()

# qrv_install_program(<target> [COMMAND <name>])
# Installs a program into the program folder beside its modules; with
# COMMAND, also a relative link <bindir>/<name> to it, so that the program
# is on the path while it still finds its folder through its resolved path.
function(qrv_install_program target)
  cmake_parse_arguments(P "" "COMMAND" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${QRV_INSTALL_PROGRAMDIR})
  if(P_COMMAND)
    file(RELATIVE_PATH link_target /prefix/${CMAKE_INSTALL_BINDIR}
      /prefix/${QRV_INSTALL_PROGRAMDIR}/$<TARGET_FILE_NAME:${target}>)
    install(CODE "
      set(qrv_bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${qrv_bindir}\")
      file(REMOVE \"\${qrv_bindir}/${P_COMMAND}\")
      file(CREATE_LINK \"${link_target}\" \"\${qrv_bindir}/${P_COMMAND}\" SYMBOLIC)
      message(STATUS \"Installing: \${qrv_bindir}/${P_COMMAND} -> ${link_target}\")")
  endif()
endfunction()
