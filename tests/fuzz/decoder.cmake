# Fuzz targets of the decoder library's readers (clang, -DCLIENT_FUZZ=ON). Run from the build folder:
#   fuzz/fuzz_windowfile <corpus dir> <src>/tests/fuzz/corpus_decoder/windowfile
# Inputs that once failed go to tests/data/decoder/fuzz/<reader>/, which tst_replay reads back.
find_package(Threads REQUIRED)
file(GLOB bramlin_fuzz_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/decoderlib/*.cpp)
add_library(bramlin_fuzz STATIC ${bramlin_fuzz_srcs})
target_include_directories(bramlin_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/decoderlib/include)
target_compile_definitions(bramlin_fuzz PRIVATE BRAMLIN_BUILD)
target_compile_options(bramlin_fuzz PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                       -fno-sanitize-recover=undefined -g -O1)
target_link_libraries(bramlin_fuzz PUBLIC PkgConfig::CJSON Threads::Threads)

set(decoder_readers windowfile modefile inputfile inputgroupfile localinputfile relationfile queryreplies)
set(reader_index 0)
foreach(reader ${decoder_readers})
  add_executable(fuzz_${reader} ${CMAKE_CURRENT_LIST_DIR}/fuzz_decoder.cpp)
  target_include_directories(fuzz_${reader} PRIVATE ${CMAKE_SOURCE_DIR}/tests/decoderlib)
  target_compile_definitions(fuzz_${reader} PRIVATE FUZZ_READER=${reader_index})
  target_compile_options(fuzz_${reader} PRIVATE ${fuzz_flags})
  target_link_options(fuzz_${reader} PRIVATE ${fuzz_flags})
  target_link_libraries(fuzz_${reader} PRIVATE bramlin_fuzz)
  set_target_properties(fuzz_${reader} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  math(EXPR reader_index "${reader_index} + 1")
endforeach()
