# Installs the files a sysop may change (display files, configuration, start
# script) without ever overwriting a change: a file that differs from what
# the last install put there is kept, and the new one goes beside it as
# NAME.new. A manifest in the door directory remembers what was installed.
#
# The door itself is recorded too, so that uninstall.cmake can tell what is
# still as installed. DOORUSER in the environment names the user who is to
# own the door directory (the user the board runs doors as).
#
# Run at install time with ZELKVON_KEPT_FILES set to "source|name|mode;...".

set(door_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(manifest "${door_dir}/.zelkvon-installed")
file(MAKE_DIRECTORY "${door_dir}")

set(recorded "")
if(EXISTS "${manifest}")
  file(STRINGS "${manifest}" recorded)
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

  set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(mode STREQUAL "program")
    list(APPEND permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()

  set(record_sum "${source_sum}")
  if(NOT EXISTS "${target}")
    message(STATUS "Installing: ${target}")
    configure_file("${source}" "${target}" COPYONLY)
    file(CHMOD "${target}" PERMISSIONS ${permissions})
  else()
    file(SHA256 "${target}" target_sum)
    if(target_sum STREQUAL source_sum)
      message(STATUS "Up-to-date: ${target}")
    elseif(target_sum STREQUAL installed_sum)
      # Ours and unchanged since: the new version replaces it.
      message(STATUS "Installing: ${target}")
      configure_file("${source}" "${target}" COPYONLY)
      file(CHMOD "${target}" PERMISSIONS ${permissions})
    else()
      configure_file("${source}" "${target}.new" COPYONLY)
      file(CHMOD "${target}.new" PERMISSIONS ${permissions})
      message(NOTICE "zelkvon: kept your changed ${target}; the new one is beside it as ${name}.new")
      list(APPEND new_manifest "${source_sum}  ${name}.new")
      # Still the sysop's: the next install must keep it too.
      set(record_sum "${installed_sum}")
    endif()
  endif()
  if(NOT record_sum STREQUAL "")
    list(APPEND new_manifest "${record_sum}  ${name}")
  endif()
endforeach()

if(EXISTS "${door_dir}/zelkvon")
  file(SHA256 "${door_dir}/zelkvon" door_sum)
  list(APPEND new_manifest "${door_sum}  zelkvon")
endif()

# Written whole beside the old one and renamed over it: an install stopped
# half-way leaves the last manifest, never half of one.
list(JOIN new_manifest "\n" text)
string(RANDOM LENGTH 8 tag)
file(WRITE "${manifest}.${tag}" "${text}\n")
file(RENAME "${manifest}.${tag}" "${manifest}")

if(NOT "$ENV{DOORUSER}" STREQUAL "")
  # The door writes its score list, bulletins and logs into its directory.
  execute_process(COMMAND chown -- "$ENV{DOORUSER}:" "${door_dir}" RESULT_VARIABLE owned
                  ERROR_VARIABLE why)
  if(NOT owned EQUAL 0)
    message(FATAL_ERROR "zelkvon: cannot give ${door_dir} to $ENV{DOORUSER}: ${why}")
  endif()
  message(STATUS "Owner of ${door_dir}: $ENV{DOORUSER}")
endif()
