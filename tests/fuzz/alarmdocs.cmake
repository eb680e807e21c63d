# The alarm and cruise documents, one target per document. Run from the fuzz build folder:
#   fuzz/fuzz_alarmglobal -dict=<src>/tests/fuzz/alarmdocs.dict <corpus dir> <src>/tests/fuzz/corpus_alarmdocs <src>/tests/data/alarmdocs
# Inputs that once failed are kept in tests/data/alarmdocs/fuzz.
client_fuzz_engine(alarmdocs
    SOURCES ${src}/core/xmlparserbase.cpp ${src}/core/xmlalarmscheme.cpp ${src}/core/xmlalarmglobal.cpp
            ${src}/core/xmlalarmenable.cpp ${src}/core/xmlalarmlink.cpp ${src}/core/xmlcruiseconfig.cpp
            ${src}/devicemodel/safestring.cpp ${src}/base/xmlnesting.cpp ${src}/base/xmlread.cpp ${src}/base/savedfilewriter.cpp
    INCLUDES ${src}/core ${src}/devicemodel ${src}/base
    LINKS Qt5::Core PkgConfig::TINYXML PkgConfig::TINYXML2)
foreach(pair alarmscheme:XMLAlarmSchemeParser alarmglobal:XMLAlarmGlobal alarmenable:XMLAlarmEnable
             alarmlink:XMLAlarmLink cruise:XMLCruiseConfig)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 class)
  client_fuzz_target(${name} fuzz_alarmdocs.cpp
      ENGINES alarmdocs DEFINES FUZZ_DOC=${class}
      FIXTURES ${here}/corpus_alarmdocs ${data}/alarmdocs ${data}/alarmdocs/fuzz)
endforeach()
