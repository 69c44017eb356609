# Each subsystem is a static library in a folder of its own, with an explicit
# list of sources and the libraries it may call (DEPENDS). Those of them
# that its headers include are named again under PUBLIC; the rest are
# linked PRIVATE, so a library above cannot reach them without declaring
# them itself. Two checks keep the layers honest:
# - a link check pulls in every object of the library and links it against
#   what it declares, so a call that runs up a layer fails the build instead
#   of linking by luck of the link order;
# - an include check (zelkvon_check_includes, at every configure) lets a
#   file include only the headers of its own library and of those it
#   declares, and a header only those of its PUBLIC ones.
function(zelkvon_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  zelkvon_declare_depends(${name} PUBLIC ${ARG_PUBLIC} DEPENDS ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY ZELKVON_LIBRARIES ${name})

  add_executable(${name}_links ${PROJECT_SOURCE_DIR}/cmake/link_check.cpp)
  target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(${name}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/link-checks)
endfunction()

# Links a target of the current folder to the libraries it declares (the
# PUBLIC ones also among DEPENDS) and records them for the include check.
function(zelkvon_declare_depends name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;DEPENDS" ${ARGN})
  foreach(library ${ARG_PUBLIC})
    if(NOT library IN_LIST ARG_DEPENDS)
      message(FATAL_ERROR "${name}: ${library} is PUBLIC but not among its DEPENDS")
    endif()
  endforeach()
  set(private ${ARG_DEPENDS})
  if(ARG_PUBLIC)
    list(REMOVE_ITEM private ${ARG_PUBLIC})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${private})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder STREQUAL "")
    set(folder .)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZELKVON_DECLARED ${name})
  set_property(GLOBAL PROPERTY ZELKVON_FOLDER_${name} ${folder})
  set_property(GLOBAL PROPERTY ZELKVON_PUBLIC_${name} ${ARG_PUBLIC})
  set_property(GLOBAL PROPERTY ZELKVON_DEPENDS_${name} ${ARG_DEPENDS})
endfunction()

# Every project include of every declared target's folder against what that
# target declares; a header that includes none of a PUBLIC library's headers
# fails too, for then the library is no part of its interface. Run once all
# folders are added, at every configure (which `make` runs each time).
function(zelkvon_check_includes)
  get_property(targets GLOBAL PROPERTY ZELKVON_DECLARED)
  foreach(target ${targets})
    get_property(folder GLOBAL PROPERTY ZELKVON_FOLDER_${target})
    set(library_of_${folder} ${target})
  endforeach()
  foreach(target ${targets})
    get_property(folder GLOBAL PROPERTY ZELKVON_FOLDER_${target})
    get_property(public GLOBAL PROPERTY ZELKVON_PUBLIC_${target})
    get_property(depends GLOBAL PROPERTY ZELKVON_DEPENDS_${target})
    set(exposed "")
    file(GLOB files ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file ${files})
      if(file MATCHES "\\.h$")
        set(allowed ${public})
        set(kind "a header of ${target}, which may include only its own headers and those of the libraries it declares PUBLIC")
      else()
        set(allowed ${depends})
        set(kind "${target}, which may include only its own headers and those of the libraries it DEPENDS on")
      endif()
      file(STRINGS ${file} lines REGEX "^#include \"")
      foreach(line ${lines})
        string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" include "${line}")
        get_filename_component(from ${include} DIRECTORY)
        if(from STREQUAL "")
          set(from .)
        endif()
        if(from STREQUAL folder)
          continue()
        endif()
        set(library "${library_of_${from}}")
        if(library AND library IN_LIST allowed)
          if(file MATCHES "\\.h$")
            list(APPEND exposed ${library})
          endif()
          continue()
        endif()
        if(allowed)
          string(REPLACE ";" " " names "${allowed}")
        else()
          set(names "(none)")
        endif()
        if(NOT library)
          set(library "no library")
        endif()
        message(FATAL_ERROR "${file} includes \"${include}\" (of ${library}), but ${kind}: "
                            "${names}")
      endforeach()
    endforeach()
    foreach(library ${public})
      if(NOT library IN_LIST exposed)
        message(FATAL_ERROR "${target} declares ${library} PUBLIC, but no header in ${folder}/ "
                            "includes it: declare it under DEPENDS alone")
      endif()
    endforeach()
  endforeach()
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
