# Fuzz target of the e-map document reading (clang, -DCLIENT_FUZZ=ON):
#   fuzz/fuzz_mapdocument -max_total_time=300 <corpus dir> <src>/tests/fuzz/corpus_emap
add_executable(fuzz_mapdocument
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_mapdocument.cpp
    ${CMAKE_SOURCE_DIR}/auxiliary/picturemap/mapdocument.cpp)
target_include_directories(fuzz_mapdocument PRIVATE ${CMAKE_SOURCE_DIR}/auxiliary/picturemap
                           ${CMAKE_SOURCE_DIR}/devicemodel ${CMAKE_SOURCE_DIR}/platform)
target_compile_options(fuzz_mapdocument PRIVATE ${fuzz_flags})
target_link_options(fuzz_mapdocument PRIVATE ${fuzz_flags})
target_link_libraries(fuzz_mapdocument PRIVATE Qt5::Gui PkgConfig::TINYXML)
set_target_properties(fuzz_mapdocument PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
