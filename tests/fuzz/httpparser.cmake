# The HTTP stream parser and message factories:
#   fuzz/fuzz_httpparser -max_total_time=300 <corpus dir> <src>/tests/fuzz/corpus_http
client_fuzz_target(httpparser fuzz_httpparser.cpp
    SOURCES ${src}/auxiliary/httplib/httpmessage.cpp ${src}/auxiliary/httplib/httptext.cpp
            ${src}/auxiliary/httplib/axbase.cpp ${src}/auxiliary/httplib/httplog.cpp
            ${src}/devicemodel/safestring.cpp
    INCLUDES ${src}/auxiliary/httplib ${src}/devicemodel LINKS Qt5::Core
    FIXTURES ${here}/corpus_http)
