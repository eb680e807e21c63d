# Fuzz target of the organisation reader (clang, -DCLIENT_FUZZ=ON). Run from the build folder:
#   fuzz/fuzz_orgreader -dict=<src>/tests/fuzz/orgreader.dict <corpus dir> <src>/tests/data/devmodel/fuzz
# Inputs that once failed are kept in tests/data/devmodel/fuzz and read by the reader's tests.
add_executable(fuzz_orgreader
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_orgreader.cpp
    ${CMAKE_SOURCE_DIR}/devicemodel/florganization.cpp
    ${CMAKE_SOURCE_DIR}/devicemodel/safestring.cpp
    ${CMAKE_SOURCE_DIR}/platform/bulkmemory.cpp
    ${CMAKE_SOURCE_DIR}/base/xmlnesting.cpp)
target_include_directories(fuzz_orgreader PRIVATE ${CMAKE_SOURCE_DIR}/devicemodel ${CMAKE_SOURCE_DIR}/platform
                           ${CMAKE_SOURCE_DIR}/base)
target_compile_options(fuzz_orgreader PRIVATE ${fuzz_flags})
target_link_options(fuzz_orgreader PRIVATE ${fuzz_flags})
target_link_libraries(fuzz_orgreader PRIVATE PkgConfig::TINYXML)
set_target_properties(fuzz_orgreader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
