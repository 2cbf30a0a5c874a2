# One library per subsystem folder. The sources are every .cpp below the folder, so adding a file
# never touches a CMakeLists.txt; front/ui is left to the programs that draw windows.
function(nv_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Every test runs on a home folder of the tests' own, below the build tree: HOME and the XDG base folders
# there, the user's ODBC data sources (the ODBC library finds them in the account's home from the password
# file, not by HOME), and the system places the programs write when run as root (the system registry store,
# the service unit folder) too, so `make test` leaves the user's settings, desktop links and first-run mark
# alone; the user's own runtime folder (a desktop session's sockets) is taken away. The fixture
# nv_test_home (tests/CMakeLists.txt) makes the folder fresh before the first test and fails when the
# user's own home changed by the last one. A test that needs other places sets them itself.
set(NV_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(NV_TEST_ENVIRONMENT
    HOME=${NV_TEST_HOME}/home
    XDG_CONFIG_HOME=${NV_TEST_HOME}/home/.config
    XDG_DATA_HOME=${NV_TEST_HOME}/home/.local/share
    XDG_STATE_HOME=${NV_TEST_HOME}/home/.local/state
    XDG_CACHE_HOME=${NV_TEST_HOME}/home/.cache
    ODBCINI=${NV_TEST_HOME}/home/.odbc.ini
    NORVANE_REGISTRY=${NV_TEST_HOME}/etc/registry.ini
    NORVANE_UNIT_DIR=${NV_TEST_HOME}/units)
# The sanitizer build's leak checker leaves alone what system libraries keep until the end of a process
# (tests/support/leak_suppressions.txt), in every test program and every program a test starts.
if(NV_SANITIZE)
  list(APPEND NV_TEST_ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/leak_suppressions.txt)
endif()

# The tests' home for tests registered with add_test.
function(nv_test_home)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "${NV_TEST_ENVIRONMENT}"
                       ENVIRONMENT_MODIFICATION "XDG_RUNTIME_DIR=unset:" FIXTURES_REQUIRED nv_test_home)
endfunction()

# One GoogleTest program per test folder and the topic folders below it (but those named in EXCLUDE,
# which build programs of their own); every case is its own CTest test with the given label.
function(nv_test_folder name label)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} nvtestsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE NV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The integration tests mostly wait (servers starting, time-outs, an agent's minute of samples), so
  # they are started first and the quick unit tests fill the cores around them; on a fresh build, with
  # no timings of an earlier run yet, ctest would otherwise start the minute-long waits last.
  set(cost 0)
  if(label STREQUAL "integration")
    set(cost 10)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label} COST ${cost}
                       DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # The cases are known only when CTest lists them (the file above sets ${name}_TESTS then), so the
  # tests' home is given to them by a file CTest reads after that one. gtest_discover_tests' PROPERTIES
  # cannot carry it: it splits a list value such as ENVIRONMENT's into separate words.
  set(home_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_home.cmake)
  file(WRITE ${home_file}
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${NV_TEST_ENVIRONMENT}]==]\n"
       "                       ENVIRONMENT_MODIFICATION XDG_RUNTIME_DIR=unset: FIXTURES_REQUIRED nv_test_home)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${home_file})
endfunction()

# Precompiled headers. Every library and program of three or more C++ files gets one PCH of its own,
# compiled with exactly its own flags: the standard headers, plus the Qt Widgets, Qt Test and GoogleTest
# headers when the target uses them. nv_precompile_all runs once at the end of the top CMakeLists.txt
# and walks every target, so programs added later with plain add_executable get it too. A target opts out
# with set_property(TARGET x PROPERTY NV_NO_PCH ON); -DNV_PCH=OFF builds without any.
#
# Off by default with GCC 12 and older (Debian 12's g++, so the `make test` build): GCC 12 does not carry
# the `#pragma GCC diagnostic` settings of a header into its precompiled form, so libstdc++'s own
# silencing of -Warray-bounds and -Wstringop-* in <bits/char_traits.h> is lost and correct code
# (core/base/strings.cpp, platform/event_log.cpp ...) stops on those warnings under -Werror. Clang
# (`make fuzz`) keeps them. Later GCCs are not tried here: -DNV_PCH=OFF if they show the same.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(nv_pch_default OFF)
else()
  set(nv_pch_default ON)
endif()
option(NV_PCH "Precompile the standard, Qt and GoogleTest headers of each library and program" ${nv_pch_default})

# ccache caches files built with a PCH only with this sloppiness (its manual, "Precompiled headers"; CMake
# passes the header with -include, as ccache needs with gcc); without the mtime/ctime entries a freshly
# written PCH would turn direct mode off. Set only when PCHs are used: time_macros would otherwise let a
# cached __DATE__ go stale.
find_program(NV_ENV env)
if(NV_PCH AND NV_CCACHE AND NV_ENV)
  set(CMAKE_C_COMPILER_LAUNCHER ${NV_ENV}
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${NV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
set(NV_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
set(NV_PCH_MIN_SOURCES 3)

# The names reachable from `target` through link dependencies that carry compile usage (LINK_ONLY
# entries and generator expressions do not). With LINK_ONLY, also those that are only linked: the
# private dependencies of static libraries, which end up on a program's link line all the same.
function(_nv_usage_closure target out)
  set(follow_link_only OFF)
  if("LINK_ONLY" IN_LIST ARGN)
    set(follow_link_only ON)
  endif()
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    # Imported targets (Qt6::Widgets, GTest::gtest) are visible only in the folder that found them, so
    # a name that is no target here still counts; it is just not followed further.
    list(APPEND seen ${t})
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
    endif()
    get_target_property(type ${t} TYPE)
    set(deps "")
    if(t STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${t} LINK_LIBRARIES)
    else()
      get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(d IN LISTS deps)
      if(follow_link_only)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      endif()
      if(d AND NOT d MATCHES "^\\$<")
        list(APPEND todo ${d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(nv_precompile target)
  if(NOT NV_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(optout ${target} NV_NO_PCH)
  get_target_property(already ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(imported OR optout OR already OR reused
     OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH srcs count)
  if(count LESS NV_PCH_MIN_SOURCES)
    return()
  endif()
  _nv_usage_closure(${target} used)
  set(headers ${NV_PCH_DIR}/std.h)
  if("Qt6::Widgets" IN_LIST used)
    list(APPEND headers ${NV_PCH_DIR}/qt_widgets.h)
  endif()
  if("Qt6::Test" IN_LIST used)
    list(APPEND headers ${NV_PCH_DIR}/qt_test.h)
  endif()
  if("GTest::gtest" IN_LIST used OR "GTest::GTest" IN_LIST used)
    list(APPEND headers ${NV_PCH_DIR}/gtest.h)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(_nv_directory_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _nv_directory_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(nv_precompile_all)
  _nv_directory_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    nv_precompile(${t})
  endforeach()
endfunction()
