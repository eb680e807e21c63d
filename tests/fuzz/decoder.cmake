# The decoder library's readers, each given the fuzzer's bytes as the decoder's answer. Run from
# the fuzz build folder:
#   fuzz/fuzz_windowfile <corpus dir> <src>/tests/fuzz/corpus_decoder/windowfile
# Inputs that once failed go to tests/data/decoder/fuzz/<reader>/.
set(decoder_readers windowfile modefile inputfile inputgroupfile localinputfile relationfile queryreplies)
set(reader_index 0)
foreach(reader ${decoder_readers})
  set(fixtures ${here}/corpus_decoder/${reader})
  if(EXISTS ${data}/decoder/fuzz/${reader})
    list(APPEND fixtures ${data}/decoder/fuzz/${reader})
  endif()
  client_fuzz_target(${reader} fuzz_decoder.cpp
      INCLUDES ${src}/tests/decoderlib LINKS Bramlin DEFINES FUZZ_READER=${reader_index}
      FIXTURES ${fixtures})
  math(EXPR reader_index "${reader_index} + 1")
endforeach()

# The control calls' answers, the login, and every reader against a decoder that keeps sending
# after its answer (fuzz_replystream: until the readers give up on such a peer, its inputs end in
# the harness's own abort).
client_fuzz_target(decodercontrol fuzz_decodercontrol.cpp
    INCLUDES ${src}/tests/decoderlib LINKS Bramlin FIXTURES ${here}/corpus_decoder/control)
client_fuzz_target(decoderlogin fuzz_decoderlogin.cpp
    INCLUDES ${src}/tests/decoderlib LINKS Bramlin FIXTURES ${here}/corpus_decoder/login)
client_fuzz_target(replystream fuzz_decodercontrol.cpp
    INCLUDES ${src}/tests/decoderlib LINKS Bramlin DEFINES FUZZ_STREAM
    FIXTURES ${here}/corpus_decoder/stream)
