# Build helpers shared by every module folder.

add_compile_options(-Wall -Wextra -Wpedantic)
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

# Our modules are always linked whole (start-up hooks and type registrations are static objects), and a
# link may not name one archive both whole and plain, so every mention of a module carries the feature.
# Imported targets (a::b), flags and generator expressions pass as they are.
function(appmain_whole out)
  set(items)
  foreach(item IN LISTS ARGN)
    if(item MATCHES "::|^\\$<|^-")
      list(APPEND items "${item}")
    else()
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${item}>")
    endif()
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# appmain_module(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static archive that goes whole into libappmain.so. DEPS name plain targets.
function(appmain_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  appmain_whole(deps ${M_DEPS})
  appmain_whole(private_deps ${M_PRIVATE_DEPS})
  target_link_libraries(${name} PUBLIC ${deps} PRIVATE ${private_deps})
  set_property(GLOBAL APPEND PROPERTY APPMAIN_MODULES ${name})
endfunction()

# appmain_test(<target> SOURCES ... DEPS ...)
# One test program per module. The modules under test are linked whole so static registrations survive.
function(appmain_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  appmain_whole(deps ${T_DEPS})
  target_link_libraries(${name} PRIVATE ${deps} ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# appmain_bench(<target> SOURCES ... DEPS ...)
function(appmain_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  appmain_whole(deps ${B_DEPS})
  target_link_libraries(${name} PRIVATE ${deps} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY APPMAIN_BENCHES ${name})
endfunction()
