# Fuzz target of the decoder pre-program document (clang, -DCLIENT_FUZZ=ON):
#   fuzz/fuzz_decoderdocs -max_total_time=300 -dict=<src>/tests/fuzz/decoderdocs.dict <corpus dir> <src>/tests/fuzz/corpus_decoderdocs
add_executable(fuzz_decoderdocs
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_decoderdocs.cpp
    ${CMAKE_SOURCE_DIR}/core/xmldecoderdocuments.cpp
    ${CMAKE_SOURCE_DIR}/core/xmlparserbase.cpp
    ${CMAKE_SOURCE_DIR}/base/xmlnesting.cpp)
target_include_directories(fuzz_decoderdocs PRIVATE ${CMAKE_SOURCE_DIR}/core ${CMAKE_SOURCE_DIR}/base)
target_compile_options(fuzz_decoderdocs PRIVATE ${fuzz_flags})
target_link_options(fuzz_decoderdocs PRIVATE ${fuzz_flags})
target_link_libraries(fuzz_decoderdocs PRIVATE Qt5::Core PkgConfig::TINYXML PkgConfig::TINYXML2)
set_target_properties(fuzz_decoderdocs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
