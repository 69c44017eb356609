# Each subsystem is a static library with an explicit list of sources and
# the libraries it may call. A link check beside it pulls in every object of
# the library and links it against those alone, so a call that runs up a
# layer fails the build instead of linking by luck of the link order.
function(zelkvon_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})

  add_executable(${name}_links ${PROJECT_SOURCE_DIR}/cmake/link_check.cpp)
  target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(${name}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/link-checks)
endfunction()

# Product code never sees the tests: no product file includes tests/.
# Checked at every configure, which `make` runs each time.
function(zelkvon_check_no_test_includes)
  foreach(folder ${ARGN})
    file(GLOB files ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file ${files})
      file(STRINGS ${file} hits REGEX "^#include \"tests/")
      if(hits)
        message(FATAL_ERROR "${file} includes test code: ${hits}")
      endif()
    endforeach()
  endforeach()
endfunction()
