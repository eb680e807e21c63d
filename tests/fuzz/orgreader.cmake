# The organisation reader and the rights parser. Run from the fuzz build folder:
#   fuzz/fuzz_orgreader -dict=<src>/tests/fuzz/orgreader.dict <corpus dir> <src>/tests/fuzz/corpus_orgreader <src>/tests/data/devmodel/fuzz
# Inputs that once failed are kept in tests/data/devmodel/fuzz.
client_fuzz_target(orgreader fuzz_orgreader.cpp
    SOURCES ${src}/devicemodel/florganization.cpp ${src}/devicemodel/safestring.cpp
            ${src}/platform/bulkmemory.cpp ${src}/base/xmlnesting.cpp ${src}/base/xmlread.cpp
    INCLUDES ${src}/devicemodel ${src}/platform ${src}/base
    LINKS PkgConfig::TINYXML Qt5::Core
    FIXTURES ${here}/corpus_orgreader ${data}/devmodel/fuzz)
