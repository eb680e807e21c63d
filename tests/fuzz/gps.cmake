# The status-record parser. Run from the fuzz build folder:
#   fuzz/fuzz_gps -dict=<src>/tests/fuzz/gps.dict <corpus dir> <src>/tests/fuzz/corpus_gps
# Inputs that once failed are kept in tests/data/gps/fuzz.
client_fuzz_target(gps fuzz_gps.cpp
    SOURCES ${src}/auxiliary/gps/cgpsrmcparse.cpp INCLUDES ${src}/auxiliary/gps LINKS Qt5::Core
    FIXTURES ${here}/corpus_gps ${data}/gps/fuzz)
