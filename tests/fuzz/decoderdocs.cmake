# The decoder pre-program document:
#   fuzz/fuzz_decoderdocs -max_total_time=300 -dict=<src>/tests/fuzz/decoderdocs.dict <corpus dir> <src>/tests/fuzz/corpus_decoderdocs
client_fuzz_target(decoderdocs fuzz_decoderdocs.cpp
    SOURCES ${src}/core/xmldecoderdocuments.cpp ${src}/core/xmlparserbase.cpp ${src}/base/xmlnesting.cpp ${src}/base/xmlread.cpp
            ${src}/base/savedfilewriter.cpp
    INCLUDES ${src}/core ${src}/base LINKS Qt5::Core PkgConfig::TINYXML PkgConfig::TINYXML2
    FIXTURES ${here}/corpus_decoderdocs)
