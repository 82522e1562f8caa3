# Keeps the platform (src/platform/) apart from the game and its rooms in order. Fails when a
# platform file
#  - includes a header of the game (anything under src/ that is not itself under src/platform/);
#  - names the game: the words below, in any case, in code, strings or comments, in any file (the
#    page's shell and scripts as well as the C++);
#  - includes a header of a room on a higher floor than its own (floors below, lowest first; a
#    room may include its own floor and those below it).
# Run by ctest: cmake -DSOURCE_DIR=<repo> -P <this file>.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "pass -DSOURCE_DIR=<repository root>")
endif()
# Net sits above render: a download can be a picture, which becomes a texture.
set(floors core data input store physics audio render net steering ui services app)
# Written so that any case matches (CMake's expressions have no case-insensitive mode).
set(game_words "[Mm][Aa][Gg][Nn][Ee][Tt]|[Aa][Rr][Ee][Nn][Aa]")

file(GLOB_RECURSE game_headers RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h)
list(FILTER game_headers EXCLUDE REGEX "^platform/")
file(GLOB_RECURSE platform_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/platform/*)
set(bad "")
foreach(rel ${platform_files})
  set(f ${SOURCE_DIR}/${rel})
  file(STRINGS ${f} named REGEX "${game_words}")
  foreach(line ${named})
    string(STRIP "${line}" line)
    string(APPEND bad "  ${rel}: names the game: ${line}\n")
  endforeach()
  if(NOT rel MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  string(REGEX REPLACE "^src/platform/([^/]+)/.*" "\\1" room "${rel}")
  list(FIND floors "${room}" floor)
  if(floor LESS 0)
    string(APPEND bad "  ${rel}: the room '${room}' has no floor in scripts/check_platform_includes.cmake\n")
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    # A game header named by its path from src/, or a top-level game folder written any other way.
    if(inc IN_LIST game_headers OR inc MATCHES "^(\\.\\./)+(match|camera|profile|frontend|ads|promo|scenes)/")
      string(APPEND bad "  ${rel}: #include \"${inc}\" (a game header)\n")
    elseif(inc MATCHES "^platform/([^/]+)/" AND floor GREATER_EQUAL 0)
      list(FIND floors "${CMAKE_MATCH_1}" to)
      if(to GREATER floor)
        string(APPEND bad "  ${rel}: #include \"${inc}\" (${room} may not include ${CMAKE_MATCH_1}, a floor up)\n")
      endif()
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "the platform must stand apart from the game, its floors in order:\n${bad}")
endif()
message(STATUS "the platform includes no game header, names no game and includes no floor above its own")
