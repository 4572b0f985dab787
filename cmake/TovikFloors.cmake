# tovik_floored_library(NAME name FLOORS row... [DIR folder] [NAMED]
#                       [PREFIX path] [OBJECT] [AUTOMOC] [NOT_FLOORS folder...]
#                       [TEST test])
# A library whose sources lie in one folder per floor, a floor using only
# those below it. Each folder of DIR is a floor, with a row in FLOORS:
#   "floor  below... [: links...]"
# the floor's name (its folder), the floors right below it that it may
# include, and after a colon what it links besides (targets of other
# folders, outside libraries). A floor may include its own folder, those of
# its row and theirs, nothing else.
# Each floor is the static library name_<floor> of its folder's sources
# (OBJECT: an object library, for a shared library made of the floors; a
# floor of headers alone: an interface library), linking the floors of its
# row and its links. Its include path reaches only its own folder and those
# its row reaches, so a file that includes a floor above its own or beside
# it does not compile:
#   by default a header is included by its own name ("devicewrapper.h"):
#   the path holds those folders;
#   NAMED: by its floor's name ("wire/wireformat.h"), under PREFIX if given
#   ("roiscaler/values/mapping.h"): the path holds a view folder in the
#   build tree whose links (<PREFIX>/<floor>) lead to those folders alone.
# A folder of DIR without a row, a row without its folder and a source
# beside the folders stop the configuration; NOT_FLOORS names the folders
# of DIR that are no floor (tests/, fuzz/). A floor's own CMakeLists.txt,
# if it has one, is added after every floor is made (its tests, fuzz
# targets, what a source of it needs).
# <name>_FLOOR_TARGETS is set to the floors' libraries, lowest first.
# TEST: the test (label unit) that shows the floors hold, with each floor's
# include path as its library has it: every header of the floor
# preprocesses, and no header of a floor its row does not reach is found
# (floors_test.cmake, beside this file).
set(TOVIK_FLOORS_TEST ${CMAKE_CURRENT_LIST_DIR}/floors_test.cmake)

# The floors a floor reaches: its row's and what they reach, in the order
# of the rows.
function(tovik_floors_reach out floor)
  set(reach ${${floor}_below})
  set(todo ${reach})
  while(todo)
    list(POP_FRONT todo seen)
    foreach(next ${${seen}_below})
      if(NOT next IN_LIST reach)
        list(APPEND reach ${next})
        list(APPEND todo ${next})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

function(tovik_floored_library)
  cmake_parse_arguments(F "NAMED;OBJECT;AUTOMOC" "NAME;DIR;PREFIX;TEST" "FLOORS;NOT_FLOORS" ${ARGN})
  if(NOT F_DIR)
    set(F_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${F_DIR})
  if(NOT where)
    set(where ${F_DIR})
  endif()

  # The rows: what each floor has below it and links.
  set(floors "")
  foreach(row ${F_FLOORS})
    string(REGEX MATCH "^[^:]*" below "${row}")
    set(links "")
    if(row MATCHES ":(.*)$")
      string(REGEX MATCHALL "[^ \t\n]+" links "${CMAKE_MATCH_1}")
    endif()
    string(REGEX MATCHALL "[^ \t\n]+" below "${below}")
    list(POP_FRONT below floor)
    if(NOT floor)
      message(FATAL_ERROR "${where}: a floor row without its floor: \"${row}\"")
    endif()
    if(NOT IS_DIRECTORY ${F_DIR}/${floor})
      message(FATAL_ERROR "${where}: the row of ${floor} has no folder ${where}/${floor}")
    endif()
    foreach(seen ${below})
      if(NOT seen IN_LIST floors)
        message(FATAL_ERROR "${where}: ${floor}'s row names ${seen}, which is not a floor below it")
      endif()
    endforeach()
    list(APPEND floors ${floor})
    set(${floor}_below ${below})
    set(${floor}_links ${links})
  endforeach()

  # Every folder is a floor; no source lies beside them.
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${F_DIR} ${F_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${F_DIR}/${entry})
      if(NOT entry IN_LIST floors AND NOT entry IN_LIST F_NOT_FLOORS)
        message(FATAL_ERROR "${where}/${entry} is on no floor: give it a row in the floors of ${F_NAME}")
      endif()
    elseif(entry MATCHES "\\.(cpp|h)$")
      message(FATAL_ERROR "${where}/${entry} lies on no floor: move it into the folder of its floor")
    endif()
  endforeach()

  set(views ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_floors)
  foreach(floor ${floors})
    tovik_floors_reach(reach ${floor})
    set(target ${F_NAME}_${floor})
    set(paths "")
    if(F_NAMED)
      set(view ${views}/${floor})
      set(under ${view})
      if(F_PREFIX)
        set(under ${view}/${F_PREFIX})
      endif()
      file(MAKE_DIRECTORY ${under})
      # Links of an earlier configuration that the row no longer reaches go.
      file(GLOB old LIST_DIRECTORIES true ${under}/*)
      foreach(link ${old})
        get_filename_component(name ${link} NAME)
        if(IS_SYMLINK ${link} AND NOT (name STREQUAL floor OR name IN_LIST reach))
          file(REMOVE ${link})
        endif()
      endforeach()
      foreach(seen ${floor} ${reach})
        file(CREATE_LINK ${F_DIR}/${seen} ${under}/${seen} SYMBOLIC)
      endforeach()
      list(APPEND paths ${view})
    else()
      foreach(seen ${floor} ${reach})
        list(APPEND paths ${F_DIR}/${seen})
      endforeach()
    endif()

    file(GLOB sources CONFIGURE_DEPENDS ${F_DIR}/${floor}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${F_DIR}/${floor}/*.h)
    set(below_targets "")
    foreach(seen ${${floor}_below})
      list(APPEND below_targets ${F_NAME}_${seen})
    endforeach()
    if(NOT sources)
      add_library(${target} INTERFACE ${headers})
      target_include_directories(${target} INTERFACE ${paths})
      target_link_libraries(${target} INTERFACE ${below_targets} ${${floor}_links})
      continue()
    endif()
    if(F_OBJECT)
      add_library(${target} OBJECT ${sources} ${headers})
    else()
      add_library(${target} STATIC ${sources} ${headers})
    endif()
    if(F_AUTOMOC)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      tovik_autogen_tracks_sources(${target} ${sources} ${headers})
    endif()
    target_include_directories(${target} PUBLIC ${paths})
    target_link_libraries(${target} PUBLIC ${below_targets} ${${floor}_links})
  endforeach()

  set(targets ${floors})
  list(TRANSFORM targets PREPEND ${F_NAME}_)
  set(${F_NAME}_FLOOR_TARGETS ${targets} PARENT_SCOPE)
  foreach(floor ${floors})
    if(EXISTS ${F_DIR}/${floor}/CMakeLists.txt)
      add_subdirectory(${F_DIR}/${floor} ${CMAKE_CURRENT_BINARY_DIR}/${floor})
    endif()
  endforeach()

  if(F_TEST AND TOVIK_TESTS)
    set(rows "")
    set(dirs "")
    foreach(floor ${floors})
      tovik_floors_reach(reach ${floor})
      list(JOIN reach " " reach)
      list(APPEND rows "${floor} ${reach}")
      set(property INCLUDE_DIRECTORIES)
      get_target_property(type ${F_NAME}_${floor} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        set(property INTERFACE_INCLUDE_DIRECTORIES)
      endif()
      list(APPEND dirs "-DDIRS_${floor}=$<JOIN:$<TARGET_PROPERTY:${F_NAME}_${floor},${property}>,|>")
    endforeach()
    string(REPLACE ";" "|" rows "${rows}")
    set(named "")
    if(F_NAMED)
      set(named -DNAMED=floor -DPREFIX=${F_PREFIX})
    endif()
    add_test(NAME ${F_TEST}
             COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DSRC=${F_DIR} ${named}
                     "-DROWS=${rows}" ${dirs}
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${F_TEST}.work -P ${TOVIK_FLOORS_TEST})
    set_tests_properties(${F_TEST} PROPERTIES LABELS unit TIMEOUT 120)
  endif()
endfunction()
