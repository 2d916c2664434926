# Compiler flags shared by every target of the project.
add_library(velmont_options INTERFACE)
target_compile_options(velmont_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(VELMONT_WERROR)
  target_compile_options(velmont_options INTERFACE -Werror)
endif()

if(VELMONT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELMONT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMONT_FUZZ needs clang (CXX=clang++)")
  endif()
  # Debian's RapidJSON adds an offset to a null pointer in its internal stack
  # (harmless, but clang reports it on every parse and drowns real findings).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=pointer-overflow)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every listed folder (and, for a folder without its own CMakeLists.txt,
# every child folder that has one), so new modules join without editing a shared file.
function(velmont_add_subdirs)
  foreach(dir IN LISTS ARGN)
    set(full ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    if(EXISTS ${full}/CMakeLists.txt)
      add_subdirectory(${dir})
    elseif(IS_DIRECTORY ${full})
      file(GLOB children RELATIVE ${full} ${full}/*)
      list(SORT children)
      foreach(child IN LISTS children)
        if(IS_DIRECTORY ${full}/${child})
          velmont_add_subdirs(${dir}/${child})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# velmont_library(NAME SOURCES... [LIBS ...] [PUBLIC_LIBS ...])
# A static library whose include root is the repository, so headers are
# included as "engine/io/FileUtils.h" or "src/data/GlobalData.h".
function(velmont_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE velmont_options ${ARG_LIBS} PUBLIC ${ARG_PUBLIC_LIBS})
  set_property(GLOBAL APPEND PROPERTY VELMONT_LIBRARIES ${name})
endfunction()

# velmont_test(NAME SOURCES... LIBS ...): a GoogleTest executable registered with ctest.
function(velmont_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE velmont_options ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELMONT_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMONT_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# velmont_fuzzer(NAME SOURCE LIBS ...): a libFuzzer target with VELMONT_FUZZ=ON;
# otherwise a replay program that ctest runs over the seed corpus folder
# tests/fuzz/corpus/NAME, so every build checks that the seeds still pass.
function(velmont_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(VELMONT_FUZZ)
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    add_test(NAME ${name}.replay COMMAND ${name} ${corpus})
  endif()
  target_link_libraries(${name} PRIVATE velmont_options ${ARG_LIBS})
endfunction()
