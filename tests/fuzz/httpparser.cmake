# Fuzz target of the HTTP stream parser and message factories (clang, -DCLIENT_FUZZ=ON):
#   fuzz/fuzz_httpparser -max_total_time=300 <corpus dir> <src>/tests/fuzz/corpus_http
add_executable(fuzz_httpparser
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_httpparser.cpp
    ${CMAKE_SOURCE_DIR}/auxiliary/httplib/httpmessage.cpp
    ${CMAKE_SOURCE_DIR}/auxiliary/httplib/httptext.cpp
    ${CMAKE_SOURCE_DIR}/auxiliary/httplib/axbase.cpp
    ${CMAKE_SOURCE_DIR}/auxiliary/httplib/httplog.cpp
    ${CMAKE_SOURCE_DIR}/devicemodel/safestring.cpp)
target_include_directories(fuzz_httpparser PRIVATE ${CMAKE_SOURCE_DIR}/auxiliary/httplib ${CMAKE_SOURCE_DIR}/devicemodel)
target_compile_options(fuzz_httpparser PRIVATE ${fuzz_flags})
target_link_options(fuzz_httpparser PRIVATE ${fuzz_flags})
target_link_libraries(fuzz_httpparser PRIVATE Qt5::Core)
set_target_properties(fuzz_httpparser PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
