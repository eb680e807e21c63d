# Fuzz target of the status-record parser (clang, -DCLIENT_FUZZ=ON). Run from the build folder:
#   fuzz/fuzz_gps -dict=<src>/tests/fuzz/gps.dict <corpus dir> <src>/tests/fuzz/corpus_gps
# Inputs that once failed are kept in tests/data/gps/fuzz and read by the parser's tests.
add_executable(fuzz_gps
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_gps.cpp
    ${CMAKE_SOURCE_DIR}/auxiliary/gps/cgpsrmcparse.cpp)
target_include_directories(fuzz_gps PRIVATE ${CMAKE_SOURCE_DIR}/auxiliary/gps)
target_compile_options(fuzz_gps PRIVATE ${fuzz_flags})
target_link_options(fuzz_gps PRIVATE ${fuzz_flags})
target_link_libraries(fuzz_gps PRIVATE Qt5::Core)
set_target_properties(fuzz_gps PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
