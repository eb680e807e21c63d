# Fuzz target of the monitor scheme document (clang, -DCLIENT_FUZZ=ON). Run from the build folder:
#   fuzz/fuzz_monitorscheme -dict=<src>/tests/fuzz/monitorscheme.dict <corpus dir> <src>/tests/data/monitorscheme
add_executable(fuzz_monitorscheme ${CMAKE_CURRENT_LIST_DIR}/fuzz_monitorscheme.cpp
               ${CMAKE_SOURCE_DIR}/core/xmlmonitorscheme.cpp
               ${CMAKE_SOURCE_DIR}/core/xmlparserbase.cpp
               ${CMAKE_SOURCE_DIR}/base/xmlnesting.cpp)
target_include_directories(fuzz_monitorscheme PRIVATE ${CMAKE_SOURCE_DIR}/core ${CMAKE_SOURCE_DIR}/base)
target_compile_options(fuzz_monitorscheme PRIVATE ${fuzz_flags})
target_link_options(fuzz_monitorscheme PRIVATE ${fuzz_flags})
target_link_libraries(fuzz_monitorscheme PRIVATE Qt5::Core PkgConfig::TINYXML PkgConfig::TINYXML2)
set_target_properties(fuzz_monitorscheme PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
