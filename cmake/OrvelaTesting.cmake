# orvela_add_qtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One Qt Test executable registered with CTest, run headless.
# Sanitized builds run several times slower: they get more time, not fewer checks.
if(ORVELA_SANITIZE)
  set(ORVELA_TEST_TIMEOUT 1200)
else()
  set(ORVELA_TEST_TIMEOUT 300)
endif()

function(orvela_add_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT ${ORVELA_TEST_TIMEOUT})
endfunction()
