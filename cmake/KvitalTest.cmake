# The tests are compiled with the warnings of the libraries they test.
function(kvital_test_warnings name)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra>)
endfunction()

# kvital_gtest(NAME SOURCES... LIBS...): a GoogleTest binary, discovered before the run
# (never at build time, so a test that needs a display cannot break the build). GoogleTest
# binaries test the layers below the widgets and need no platform plugin; test.sh exports
# QT_QPA_PLATFORM=offscreen for everything anyway.
# With SERVER the tests also reach the throwaway database server (KVITAL_TEST_PG), which the
# run starts before the first of them and stops after the last, and run a second time with
# the tables on that server (KVITAL_STORE_ON_SERVER). (One variable only: a list does not
# survive the discovery.) Tests find kvital-mkdata by its compiled-in path.
function(kvital_gtest name)
  cmake_parse_arguments(T "SERVER" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/support)
  kvital_test_warnings(${name})
  if(T_SERVER)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "KVITAL_TEST_PG=${KVITAL_TEST_PG}"
                 FIXTURES_REQUIRED kvital_pg_server)
    # The same tests once more with every table on the server ("pg:" before their names);
    # the tests of the server's own ground ran already, and those of the table files' own tool
    # have no server side.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "pg:"
      TEST_FILTER "-Server*:ServerClients*:SqliteTool*"
      PROPERTIES ENVIRONMENT "KVITAL_STORE_ON_SERVER=${KVITAL_TEST_PG}"
                 FIXTURES_REQUIRED kvital_pg_server)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# The throwaway database server of the tests: a folder of its own under the temporary folder
# (short enough for the socket's path), named after the build folder so that builds side by
# side do not meet.
function(kvital_pg_server_fixture)
  set(tmp "$ENV{TMPDIR}")
  if(NOT tmp)
    set(tmp /tmp)
  endif()
  string(MD5 hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${hash}" 0 12 hash)
  set(dir "${tmp}/kvital-pg-${hash}")
  set(KVITAL_TEST_PG "host=${dir} user=kvital dbname=postgres" PARENT_SCOPE)
  add_test(NAME pg_server_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/pgtest.sh start ${dir})
  add_test(NAME pg_server_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/pgtest.sh stop ${dir})
  set_tests_properties(pg_server_start PROPERTIES FIXTURES_SETUP kvital_pg_server)
  set_tests_properties(pg_server_stop PROPERTIES FIXTURES_CLEANUP kvital_pg_server)
endfunction()

# kvital_qtest(NAME SOURCES... LIBS...): a Qt Test binary, run headless.
function(kvital_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/support)
  kvital_test_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
