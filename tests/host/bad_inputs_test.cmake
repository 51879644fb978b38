# Bad inputs and hostile surroundings through the native host
# (bad_inputs_test.cpp), and runs cut short (interrupted_run_test.cpp);
# included by this folder's CMakeLists.txt.
if(NOT WIN32 AND LIMESIFTER_BUILD_HOST)
  limesifter_add_test(limesifter_bad_inputs_tests UTF8
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bad_inputs_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/interrupted_run_test.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/posix_process.cpp
    LIBS limesifter_platform limesifter_core limesifter_standin_format)
  add_dependencies(limesifter_bad_inputs_tests limesifter LimeSifter xdwapi
    standin_generate)
endif()
