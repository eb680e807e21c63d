# Moc runs again when the folder's file list changes (a new Q_OBJECT header arriving by a
# merge is otherwise missed by the Ninja autogen step until its cache is removed).
function(client_autogen_follows_sources target files)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${files}")
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${list_file} "${content}")
    # Without its stamp the autogen step runs again at the next build.
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# client_module(<target> [LINKS <targets...>] [EXCLUDE <files...>])
# One static library from the sources of the current folder (top level only) and its
# Designer forms in forms/. A folder with no sources yet becomes an interface library,
# so the floors above can already link it. The libraries take no precompiled header: their
# sources include a few Qt headers each, and a precompiled <QtWidgets> (200 MB) cost more
# to build, load and hash for the compiler cache than it saved.
function(client_module target)
  cmake_parse_arguments(M "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/forms/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(x ${M_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  set(has_code FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.(cpp|c)$")
      set(has_code TRUE)
    endif()
  endforeach()
  if(NOT has_code)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_LINKS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
                        AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/forms)
  client_autogen_follows_sources(${target} "${srcs}")
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_LINKS})
endfunction()

# Test sources in unity batches too. OFF (the checked builds of `make tsan` and `make leakcheck`)
# compiles each test and helper file on its own, so a file that leans on what a neighbour in its
# batch includes does not build.
option(CLIENT_TESTS_UNITY "Compile the test sources in unity batches" ON)

# client_tests(LINKS <targets...> [LABELS <labels...>] [XVFB] [XVFB_TESTS <tst_x...>])
# One Qt Test executable per folder, <folder>_tests, holding every tst_*.cpp file of the
# folder, and one CTest test per file (<folder>_tst_x runs "<folder>_tests tst_x"). The
# folder's helper_* files are built once, as the folder's test-support library. Every test
# source starts with tests/support/clienttest.h, precompiled once for all tests. Widget tests
# run offscreen; XVFB tests (OpenGL, WebEngine), or only the files XVFB_TESTS names (windows
# under a window manager), run under xvfb-run.
function(client_tests)
  cmake_parse_arguments(T "XVFB" "" "LINKS;LABELS;XVFB_TESTS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.h)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(support ${folder}_testsupport)
  set(support_stub ${CMAKE_CURRENT_BINARY_DIR}/${support}_stub.cpp)
  if(NOT EXISTS ${support_stub})
    file(WRITE ${support_stub} "// The folder's test-support library.\n")
  endif()
  add_library(${support} STATIC ${support_stub} ${helpers})
  set_target_properties(${support} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  target_include_directories(${support} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${support} PUBLIC clienttest Qt5::Test ${T_LINKS})
  # Tests need no debug information and no optimisation (the libraries they test keep theirs):
  # half of a test source's compile time went into optimising it. The precompiled header is
  # built the same way (tests/support), or the compiler would silently not use it.
  target_compile_options(${support} PUBLIC -g0 -O0)
  # A test file's own helper types sit in its anonymous namespace; GCC warns about them as
  # members or captures once the file is compiled inside a unity unit rather than on its own.
  target_compile_options(${support} PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(CLIENT_FUZZ)
    target_compile_options(${support} PUBLIC -include ${CMAKE_SOURCE_DIR}/tests/support/clienttest.h)
  else()
    target_precompile_headers(${support} REUSE_FROM clienttest_pch)
  endif()
  set(exe ${folder}_tests)
  add_executable(${exe} ${tests})
  set_target_properties(${exe} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${exe} PRIVATE ${support})
  client_autogen_follows_sources(${exe} "${tests}")
  if(NOT CLIENT_TESTS_UNITY)
    set_target_properties(${support} ${exe} PROPERTIES UNITY_BUILD OFF)
  endif()
  if(NOT CLIENT_FUZZ)
    target_precompile_headers(${exe} REUSE_FROM clienttest_pch)
    # The tests' moc output is included by the tests themselves; the leftover file is empty
    # and compiles faster than the precompiled header loads.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${exe}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  add_dependencies(${exe} app_folder)
  add_dependencies(client_tests ${exe})
  foreach(t ${tests})
    get_filename_component(name ${t} NAME_WE)
    set(test ${folder}_${name})
    set(xvfb ${T_XVFB})
    if(name IN_LIST T_XVFB_TESTS)
      set(xvfb TRUE)
    endif()
    if(xvfb)
      add_test(NAME ${test} COMMAND xvfb-run -a -s "-screen 0 1600x900x24" ${CLIENT_XVFB_PRELOAD}
                                    $<TARGET_FILE:${exe}> ${name})
    else()
      add_test(NAME ${test} COMMAND ${exe} ${name})
    endif()
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED appfolder
        LABELS "${folder};${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=$<IF:$<BOOL:${xvfb}>,xcb,offscreen>;CLIENT_APP_DIR=${CLIENT_APP_DIR};CORSETT_DEMO_DECODERS=0;CORSETT_DEMO_DISCOVERY_PORT=0")
  endforeach()
endfunction()

# client_demo_decoder_tests(<test>...): tests that talk to the demo data's decoders. Only they
# start them, one at a time; every other test runs without them.
function(client_demo_decoder_tests)
  foreach(t ${ARGN})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "CORSETT_DEMO_DECODERS=1")
    set_property(TEST ${t} APPEND PROPERTY RESOURCE_LOCK demo-decoder)
  endforeach()
endfunction()

# client_bench(<name> <sources...> LINKS <targets...>)
function(client_bench name)
  cmake_parse_arguments(B "" "" "LINKS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/bench/support)
  target_link_libraries(${name} PRIVATE clienttestpaths ${B_LINKS})
endfunction()
