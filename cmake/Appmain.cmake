# Build helpers shared by every module folder.

add_compile_options(-Wall -Wextra -Wpedantic)
# g++ 12 reports -Wrestrict on "literal" + std::string&& in optimised builds (a known false positive
# inside libstdc++'s own basic_string::insert); the warning is kept for every other compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
# clang's -Wall also warns of a method hiding a base's overload, which some of the system's classes
# do by design (as gcc's -Wall does not warn).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-overloaded-virtual>)
endif()
include_directories(${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)

if(APPMAIN_SANITIZE)
  add_compile_options(-fsanitize=${APPMAIN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${APPMAIN_SANITIZE})
endif()

macro(appmain_add_subdirs)
  file(GLOB _lists CONFIGURE_DEPENDS ${ARGN})
  list(SORT _lists)
  foreach(_list IN LISTS _lists)
    get_filename_component(_dir ${_list} DIRECTORY)
    add_subdirectory(${_dir})
  endforeach()
endmacro()

# Module-to-module links are plain. Only a final link (appmain, a test, a benchmark) takes archives
# whole, by file, so static registrations (start-up hooks, type registrations) survive while CMake
# still sees each archive once, plainly. Older lists may still wrap items in WHOLE_ARCHIVE: unwrap.
function(appmain_plain out)
  set(items)
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,(.*)>$")
      string(REPLACE "," ";" inner "${CMAKE_MATCH_1}")
      list(APPEND items ${inner})
    else()
      list(APPEND items "${item}")
    endif()
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# Links `target` with each of our module archives in ARGN whole, then plainly for their usage requirements.
function(appmain_link_whole target)
  appmain_plain(mods ${ARGN})
  set(files)
  set(plain)
  foreach(m IN LISTS mods)
    if(m MATCHES "::|^-|^\\$<")
      list(APPEND plain "${m}")
    else()
      list(APPEND files "$<TARGET_FILE:${m}>")
      list(APPEND plain "${m}")
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${files} -Wl,--no-whole-archive ${plain})
endfunction()

# Precompiled headers with clang only: with gcc they save little, and its optimised builds report
# false warnings from the standard headers they carry.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(APPMAIN_PCH ON)
else()
  set(APPMAIN_PCH OFF)
endif()

# The standard and JSON library headers most module files parse, compiled once for them all. Only
# headers that do not change with the system's own code, so an edit rebuilds no more than before.
set(APPMAIN_MODULE_PCH
  <algorithm> <any> <atomic> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <sstream> <string> <thread> <variant> <vector> <nlohmann/json.hpp>)

# Makes `target` (a static archive, compiled as the modules are) use the modules' shared precompiled header.
function(appmain_use_module_pch target)
  if(NOT APPMAIN_PCH)
    return()
  endif()
  if(NOT TARGET appmain_module_pch)
    add_library(appmain_module_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/appmain_module_pch.cpp)
    target_precompile_headers(appmain_module_pch PRIVATE ${APPMAIN_MODULE_PCH})
  endif()
  target_precompile_headers(${target} REUSE_FROM appmain_module_pch)
endfunction()

# appmain_module(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static archive that goes whole into libappmain.so. DEPS name plain targets.
function(appmain_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  appmain_use_module_pch(${name})
  appmain_plain(deps ${M_DEPS})
  appmain_plain(private_deps ${M_PRIVATE_DEPS})
  target_link_libraries(${name} PUBLIC ${deps} PRIVATE ${private_deps})
  set_property(GLOBAL APPEND PROPERTY APPMAIN_MODULES ${name})
endfunction()

# Headers nearly every test file parses: compiled once into the precompiled header the test
# programs share (see appmain_test_pch in the top-level list).
set(APPMAIN_TEST_PCH
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional>
  <stdexcept> <string> <thread> <vector>
  <engine/Application.h> <engine/Debug.h> <engine/Engine.h> <engine/GameObject.h> <engine/Transform.h>
  <json/Json.h> <rx/Observable.h> <task/MainThreadDispatcher.h> <task/Task.h> <task/VirtualClock.h>)

# appmain_test(<target> SOURCES ... DEPS ... [LIBS ...] [PCH header...])
# One test program per module. The modules under test are linked whole so static registrations survive.
# PCH names the program's own heavy headers (its fixtures): the program then builds its own precompiled
# header of those and the shared ones; otherwise it reuses the shared one.
function(appmain_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LIBS;PCH" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  appmain_link_whole(${name} ${T_DEPS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(APPMAIN_PCH AND T_PCH)
    target_precompile_headers(${name} PRIVATE ${APPMAIN_TEST_PCH} ${T_PCH})
  elseif(APPMAIN_PCH)
    target_precompile_headers(${name} REUSE_FROM appmain_test_pch)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# appmain_bench(<target> SOURCES ... DEPS ...)
function(appmain_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  appmain_link_whole(${name} ${B_DEPS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY APPMAIN_BENCHES ${name})
endfunction()
