# The monitor scheme document. Run from the fuzz build folder:
#   fuzz/fuzz_monitorscheme -dict=<src>/tests/fuzz/monitorscheme.dict <corpus dir> <src>/tests/fuzz/corpus_monitorscheme <src>/tests/data/monitorscheme
client_fuzz_target(monitorscheme fuzz_monitorscheme.cpp
    SOURCES ${src}/core/xmlmonitorscheme.cpp ${src}/core/xmlparserbase.cpp ${src}/base/xmlnesting.cpp ${src}/base/xmlread.cpp
            ${src}/base/savedfilewriter.cpp
    INCLUDES ${src}/core ${src}/base LINKS Qt5::Core PkgConfig::TINYXML PkgConfig::TINYXML2
    FIXTURES ${here}/corpus_monitorscheme ${data}/monitorscheme)
