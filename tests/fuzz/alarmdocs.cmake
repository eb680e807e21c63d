# Fuzz targets of the alarm and cruise documents (clang, -DCLIENT_FUZZ=ON). Run from the build
# folder, one at a time, e.g.:
#   fuzz/fuzz_alarmglobal -dict=<src>/tests/fuzz/alarmdocs.dict <corpus dir> <src>/tests/data/alarmdocs
# Inputs that once failed are kept in tests/data/alarmdocs/fuzz and read by the documents' tests.
set(alarmdocs_sources
    ${CMAKE_SOURCE_DIR}/core/xmlparserbase.cpp
    ${CMAKE_SOURCE_DIR}/core/xmlalarmscheme.cpp
    ${CMAKE_SOURCE_DIR}/core/xmlalarmglobal.cpp
    ${CMAKE_SOURCE_DIR}/core/xmlalarmenable.cpp
    ${CMAKE_SOURCE_DIR}/core/xmlalarmlink.cpp
    ${CMAKE_SOURCE_DIR}/core/xmlcruiseconfig.cpp
    ${CMAKE_SOURCE_DIR}/devicemodel/safestring.cpp)
foreach(pair alarmscheme:XMLAlarmSchemeParser alarmglobal:XMLAlarmGlobal alarmenable:XMLAlarmEnable
             alarmlink:XMLAlarmLink cruise:XMLCruiseConfig)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 class)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/fuzz_alarmdocs.cpp ${alarmdocs_sources})
  target_compile_definitions(fuzz_${name} PRIVATE FUZZ_DOC=${class})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/core ${CMAKE_SOURCE_DIR}/devicemodel)
  target_compile_options(fuzz_${name} PRIVATE ${fuzz_flags})
  target_link_options(fuzz_${name} PRIVATE ${fuzz_flags})
  target_link_libraries(fuzz_${name} PRIVATE PkgConfig::TINYXML PkgConfig::TINYXML2)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
