# postmill_add_library(<floor> [DEPS <postmill libraries...>] [LIBS <other targets...>])
# One static library per folder of src/. Its headers are reached as "<floor>/name.h" only
# through an include root of its own (a link to the folder under the build tree), which a target
# gets by linking the library. A floor that includes a header of a library it does not link
# therefore fails to compile: the layering is checked by the build.
function(postmill_add_library floor)
  cmake_parse_arguments(L "" "" "DEPS;LIBS" ${ARGN})
  set(target postmill_${floor})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${_sources})
  set(_root "${CMAKE_BINARY_DIR}/include/${floor}")
  file(MAKE_DIRECTORY "${_root}")
  if(NOT EXISTS "${_root}/${floor}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${_root}/${floor}" SYMBOLIC RESULT _linked)
    if(NOT _linked STREQUAL "0")
      # Without symbolic links (some Windows setups) the folder itself is the root: the build
      # works, only the check of the layering is lost.
      set(_root "${PROJECT_SOURCE_DIR}/src")
    endif()
  endif()
  target_include_directories(${target} PUBLIC "${_root}")
  set(_deps)
  foreach(d ${L_DEPS})
    list(APPEND _deps postmill_${d})
  endforeach()
  target_link_libraries(${target} PUBLIC ${_deps} ${L_LIBS})
endfunction()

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
