# Conventions shared by every folder: one library per folder, its sources are
# the folder's *.cpp files, its tests the *_test.cpp files beside them.

set(PHOTOVEER_WARNINGS -Wall -Wextra -Wpedantic)
# Errors only where the project builds itself: a packager's compiler may warn
# where ours does not, and that should not stop the build.
if(PHOTOVEER_WERROR)
  list(APPEND PHOTOVEER_WARNINGS -Werror)
endif()

if(PHOTOVEER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# photoveer_library(<target> [DEPS <libs...>])
# Builds the folder's non-test sources into a static library.
function(photoveer_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$|_fuzz\\.cpp$|/main\\.cpp$")
  if(NOT sources)
    # A folder whose code is still to come: headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PHOTOVEER_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# photoveer_tests(<target> [DEPS <libs...>] [QT])
# One test program from the folder's *_test.cpp files, registered with CTest.
# QT selects the Qt test main (offscreen platform, isolated home folder).
function(photoveer_tests target)
  if(NOT PHOTOVEER_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${PHOTOVEER_WARNINGS})
  if(ARG_QT)
    target_link_libraries(${target} PRIVATE testing_qt_main ${ARG_DEPS})
  else()
    target_link_libraries(${target} PRIVATE testing_main ${ARG_DEPS})
  endif()
  # The test mains set up the environment (isolated home, source and sample
  # folders), so a test program behaves the same under CTest and run by hand.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
