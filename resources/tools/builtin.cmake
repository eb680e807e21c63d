# client_builtin_images(<target> <name> <dir>)
# Compiles the pictures under <dir> into <target> as Qt resources named by their path below
# <dir> (":/release/skin/..."). Every "<file>.<ext>.svg" is rendered to "<file>.<ext>" (png, ico)
# at build time. The resource is initialised by Q_INIT_RESOURCE(<name>) in the target's code
# (static libraries) or at load time (executables).
function(client_builtin_images target name dir)
  file(GLOB_RECURSE svgs CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.svg)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${name}_images)
  set(files)
  set(qrc "<RCC>\n  <qresource prefix=\"/\">\n")
  foreach(s ${svgs})
    string(REGEX REPLACE "\\.svg$" "" rel ${s})
    add_custom_command(OUTPUT ${gen}/${rel}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${CLIENT_TOOL_ENV} $<TARGET_FILE:svgrender>
              ${dir}/${s} ${gen}/${rel}
      DEPENDS ${dir}/${s} svgrender VERBATIM)
    list(APPEND files ${gen}/${rel})
    string(APPEND qrc "    <file>${rel}</file>\n")
  endforeach()
  string(APPEND qrc "  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${gen}/${name}.qrc CONTENT "${qrc}")
  add_custom_command(OUTPUT ${gen}/qrc_${name}.cpp
    COMMAND Qt5::rcc --name ${name} -o ${gen}/qrc_${name}.cpp ${gen}/${name}.qrc
    DEPENDS ${files} ${gen}/${name}.qrc VERBATIM)
  set_source_files_properties(${gen}/qrc_${name}.cpp PROPERTIES SKIP_AUTOGEN ON
                              SKIP_PRECOMPILE_HEADERS ON)
  target_sources(${target} PRIVATE ${gen}/qrc_${name}.cpp)
endfunction()
