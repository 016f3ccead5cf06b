# postmill_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <k=v...>])
# One test executable per test folder; it links the library under test and never
# recompiles its sources.
function(postmill_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    POSTMILL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    POSTMILL_SOURCE_DATA="${PROJECT_SOURCE_DIR}/data")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QT_QPA_PLATFORM=offscreen" ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
