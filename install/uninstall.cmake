# Removes from a door directory what install_kept.cmake put there and left
# as it was; a file the sysop changed since, and everything the door wrote
# (the score list, its bulletins, the logs), stays.
#
# cmake -DZELKVON_DOOR_DIR=DIR -P install/uninstall.cmake

if(NOT ZELKVON_DOOR_DIR)
  message(FATAL_ERROR "zelkvon: uninstall needs ZELKVON_DOOR_DIR")
endif()
set(door_dir "$ENV{DESTDIR}${ZELKVON_DOOR_DIR}")
set(manifest "${door_dir}/.zelkvon-installed")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "zelkvon: ${door_dir} has no .zelkvon-installed: nothing installed there")
endif()

file(STRINGS "${manifest}" recorded)
foreach(line IN LISTS recorded)
  if(NOT line MATCHES "^([0-9a-f]+)  (.*)$")
    continue()
  endif()
  set(sum "${CMAKE_MATCH_1}")
  set(target "${door_dir}/${CMAKE_MATCH_2}")
  if(IS_SYMLINK "${target}" OR NOT EXISTS "${target}" OR IS_DIRECTORY "${target}")
    continue()
  endif()
  file(SHA256 "${target}" now)
  if(now STREQUAL sum)
    message(STATUS "Removing: ${target}")
    file(REMOVE "${target}")
  else()
    message(NOTICE "zelkvon: kept your changed ${target}")
  endif()
endforeach()
file(REMOVE "${manifest}")

# The directory goes only when nothing is left in it.
file(GLOB left "${door_dir}/*" "${door_dir}/.*")
if(NOT left)
  file(REMOVE "${door_dir}")
  execute_process(COMMAND rmdir -- "${door_dir}" ERROR_QUIET)
else()
  message(STATUS "Kept ${door_dir}: it holds files of the door's or yours")
endif()
