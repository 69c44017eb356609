# Installs the files a sysop may change (display files, configuration, start
# script) without ever overwriting a change: a file that differs from what
# the last install put there is kept, and the new one goes beside it as
# NAME.new. A manifest in the door directory remembers what was installed.
#
# The door itself is recorded too, so that uninstall.cmake can tell what is
# still as installed. DOORUSER in the environment names the user who is to
# own the door directory (the user the board runs doors as).
#
# The door directory may belong to the board's user while root installs:
# every file is written by zelkvon_install_file (install_file.cpp), new
# beside its name and renamed over it, never through a link; a name that is
# a link is reported and left alone. What is compared is read by it too,
# into a folder of the installer's own.
#
# Run at install time with ZELKVON_KEPT_FILES set to "source|name|mode;...",
# ZELKVON_DOOR to the built door, ZELKVON_INSTALL_FILE to the tool,
# ZELKVON_STRIP to strip and ZELKVON_STAGE to where that folder is made.

set(door_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(manifest "${door_dir}/.zelkvon-installed")
file(MAKE_DIRECTORY "${door_dir}")
# A folder of this run's own: installs into other directories may run at
# the same time from the same build.
string(RANDOM LENGTH 16 run)
set(ZELKVON_STAGE "${ZELKVON_STAGE}/${run}")
file(MAKE_DIRECTORY "${ZELKVON_STAGE}")

# Writes `source` as `name` in the door directory with `mode` ("data" or
# "program"); a link there is reported and left alone. zelkvon_placed says
# which.
function(zelkvon_place source name mode)
  set(bits 644)
  if(mode STREQUAL "program")
    set(bits 755)
  endif()
  execute_process(COMMAND "${ZELKVON_INSTALL_FILE}" place "${door_dir}" "${name}" "${source}" ${bits}
                  RESULT_VARIABLE status ERROR_VARIABLE why)
  set(zelkvon_placed TRUE PARENT_SCOPE)
  if(status EQUAL 3)
    string(STRIP "${why}" why)
    message(NOTICE "${why}")
    set(zelkvon_placed FALSE PARENT_SCOPE)
  elseif(NOT status EQUAL 0)
    message(FATAL_ERROR "zelkvon: cannot install ${door_dir}/${name}: ${why}")
  endif()
endfunction()

# Sets `found` to "file" (and `copy` to a private copy of it), "none", or
# "alone" for a name that is a link or no regular file (reported).
function(zelkvon_look name found copy)
  set(at "${ZELKVON_STAGE}/${name}.seen")
  execute_process(COMMAND "${ZELKVON_INSTALL_FILE}" read "${door_dir}" "${name}" "${at}"
                  RESULT_VARIABLE status ERROR_VARIABLE why)
  set(${copy} "${at}" PARENT_SCOPE)
  if(status EQUAL 0)
    set(${found} file PARENT_SCOPE)
  elseif(status EQUAL 2)
    set(${found} none PARENT_SCOPE)
  elseif(status EQUAL 3)
    string(STRIP "${why}" why)
    message(NOTICE "${why}")
    set(${found} alone PARENT_SCOPE)
  else()
    message(FATAL_ERROR "zelkvon: cannot read ${door_dir}/${name}: ${why}")
  endif()
endfunction()

# The door itself, stripped on the installer's own copy first.
set(door "${ZELKVON_DOOR}")
if(CMAKE_INSTALL_DO_STRIP AND ZELKVON_STRIP)
  set(door "${ZELKVON_STAGE}/zelkvon")
  file(COPY_FILE "${ZELKVON_DOOR}" "${door}")
  execute_process(COMMAND "${ZELKVON_STRIP}" "${door}" RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "zelkvon: cannot strip ${door}")
  endif()
endif()
message(STATUS "Installing: ${door_dir}/zelkvon")
zelkvon_place("${door}" zelkvon program)
set(door_sum "")
if(zelkvon_placed)
  file(SHA256 "${door}" door_sum)
endif()

set(recorded "")
zelkvon_look(.zelkvon-installed manifest_found manifest_copy)
if(manifest_found STREQUAL "file")
  file(STRINGS "${manifest_copy}" recorded)
endif()
set(new_manifest "")

foreach(entry IN LISTS ZELKVON_KEPT_FILES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 source)
  list(GET fields 1 name)
  list(GET fields 2 mode)
  set(target "${door_dir}/${name}")
  file(SHA256 "${source}" source_sum)

  # What the last install put there, if it said.
  set(installed_sum "")
  foreach(line IN LISTS recorded)
    if(line MATCHES "^([0-9a-f]+)  (.*)$" AND CMAKE_MATCH_2 STREQUAL name)
      set(installed_sum "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(record_sum "${source_sum}")
  zelkvon_look("${name}" found copy)
  if(found STREQUAL "alone")
    # Not ours to write; what the last install recorded stays recorded.
    set(record_sum "${installed_sum}")
  elseif(found STREQUAL "none")
    message(STATUS "Installing: ${target}")
    zelkvon_place("${source}" "${name}" "${mode}")
  else()
    file(SHA256 "${copy}" target_sum)
    if(target_sum STREQUAL source_sum)
      message(STATUS "Up-to-date: ${target}")
    elseif(target_sum STREQUAL installed_sum)
      # Ours and unchanged since: the new version replaces it.
      message(STATUS "Installing: ${target}")
      zelkvon_place("${source}" "${name}" "${mode}")
    else()
      zelkvon_place("${source}" "${name}.new" "${mode}")
      message(NOTICE "zelkvon: kept your changed ${target}; the new one is beside it as ${name}.new")
      if(zelkvon_placed)
        list(APPEND new_manifest "${source_sum}  ${name}.new")
      endif()
      # Still the sysop's: the next install must keep it too.
      set(record_sum "${installed_sum}")
    endif()
  endif()
  if(NOT record_sum STREQUAL "")
    list(APPEND new_manifest "${record_sum}  ${name}")
  endif()
endforeach()

if(NOT door_sum STREQUAL "")
  list(APPEND new_manifest "${door_sum}  zelkvon")
endif()

# Written whole beside the old one and renamed over it: an install stopped
# half-way leaves the last manifest, never half of one.
if(NOT manifest_found STREQUAL "alone")
  list(JOIN new_manifest "\n" text)
  file(WRITE "${ZELKVON_STAGE}/manifest" "${text}\n")
  zelkvon_place("${ZELKVON_STAGE}/manifest" .zelkvon-installed data)
endif()
file(REMOVE_RECURSE "${ZELKVON_STAGE}")

if(NOT "$ENV{DOORUSER}" STREQUAL "")
  # The door writes its score list, bulletins and logs into its directory.
  execute_process(COMMAND chown -- "$ENV{DOORUSER}:" "${door_dir}" RESULT_VARIABLE owned
                  ERROR_VARIABLE why)
  if(NOT owned EQUAL 0)
    message(FATAL_ERROR "zelkvon: cannot give ${door_dir} to $ENV{DOORUSER}: ${why}")
  endif()
  message(STATUS "Owner of ${door_dir}: $ENV{DOORUSER}")
endif()
