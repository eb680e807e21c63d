# The e-map document reading:
#   fuzz/fuzz_mapdocument -max_total_time=300 <corpus dir> <src>/tests/fuzz/corpus_emap
client_fuzz_target(mapdocument fuzz_mapdocument.cpp
    SOURCES ${src}/auxiliary/picturemap/mapdocument.cpp ${src}/base/xmlread.cpp ${src}/base/xmlnesting.cpp
    INCLUDES ${src}/auxiliary/picturemap ${src}/devicemodel ${src}/platform ${src}/base
    LINKS Qt5::Gui PkgConfig::TINYXML
    FIXTURES ${here}/corpus_emap)
