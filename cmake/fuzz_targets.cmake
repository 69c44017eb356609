# The folders of the fuzz targets, read from the one list in
# tests/fuzz/fuzz_targets.h (a change to it configures again).
function(zelkvon_fuzz_folders out)
  set(targets ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_targets.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${targets})
  file(READ ${targets} text)
  string(REGEX MATCHALL "\n  X\\([a-z0-9_]+," rows "${text}")
  set(folders "")
  foreach(row ${rows})
    string(REGEX REPLACE "\n  X\\(([a-z0-9_]+)," "\\1" folder "${row}")
    list(APPEND folders ${folder})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
