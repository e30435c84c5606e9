# kvital_gtest(NAME SOURCES... LIBS...): a GoogleTest binary, discovered before the run
# (never at build time, so a test that needs a display cannot break the build). GoogleTest
# binaries test the layers below the widgets and need no platform plugin; test.sh exports
# QT_QPA_PLATFORM=offscreen for everything anyway.
function(kvital_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/support)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KVITAL_MKDATA=$<TARGET_FILE_DIR:${name}>/kvital-mkdata")
endfunction()

# kvital_qtest(NAME SOURCES... LIBS...): a Qt Test binary, run headless.
function(kvital_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KVITAL_MKDATA=$<TARGET_FILE_DIR:${name}>/kvital-mkdata")
endfunction()
