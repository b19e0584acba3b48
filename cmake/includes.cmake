# SPDX-License-Identifier: MIT
# The build fails when a file includes a header of a folder its target does
# not link: what a folder may use is written once, in its target's links.
#
#   zaprel_check_includes(TARGET FOLDER [PROGRAM])
# checks TARGET's own sources and FOLDER's headers. A target's folder is what
# the targets linking it may include. PROGRAM code may include no system or
# Qt header either, only the layer's and the C++ library's (lower-case names
# without an extension). The checks are added by zaprel_add_include_checks(),
# once every target exists.
function(zaprel_check_includes target folder)
  set(kind LAYER)
  if("PROGRAM" IN_LIST ARGN)
    set(kind PROGRAM)
  endif()
  set_property(TARGET ${target} PROPERTY ZAPREL_FOLDER ${folder})
  set_property(TARGET ${target} PROPERTY ZAPREL_CODE_KIND ${kind})
  set_property(GLOBAL APPEND PROPERTY ZAPREL_INCLUDE_CHECKED ${target})
endfunction()

# What the targets linking TARGET may include, for a target that has no
# sources of its own (folders, or single headers).
function(zaprel_include_roots target)
  set_property(TARGET ${target} PROPERTY ZAPREL_FOLDER ${ARGN})
endfunction()

function(zaprel_add_include_checks)
  get_property(targets GLOBAL PROPERTY ZAPREL_INCLUDE_CHECKED)
  # A subfolder that is a target's own folder is checked with that target.
  set(own_folders)
  foreach(target ${targets})
    get_target_property(folder ${target} ZAPREL_FOLDER)
    list(APPEND own_folders ${folder})
  endforeach()
  foreach(target ${targets})
    get_target_property(folder ${target} ZAPREL_FOLDER)
    get_target_property(kind ${target} ZAPREL_CODE_KIND)
    set(allowed ${folder})
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link ${links})
      if(TARGET ${link})
        get_target_property(linked ${link} ZAPREL_FOLDER)
        if(linked)
          list(APPEND allowed ${linked})
        endif()
      endif()
    endforeach()
    set(files)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
        list(APPEND files ${source})
      endif()
    endforeach()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/${folder}/*/*.h)
    foreach(other ${own_folders})
      if(NOT other STREQUAL folder AND other MATCHES "^${folder}/")
        list(FILTER headers EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other}/")
      endif()
    endforeach()
    list(APPEND files ${headers})
    list(JOIN allowed "," allowed_text)
    set(stamp ${CMAKE_BINARY_DIR}/include-checks/${target}.checked)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-includes ${target} ${kind} ${allowed_text} ${files}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/include-checks
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${files} ${CMAKE_SOURCE_DIR}/scripts/check-includes
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Checking the includes of ${target}"
      VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
  endforeach()
endfunction()

# Fails the configure step when TARGET links any of the libraries named
# after WITHOUT, directly or through what it links:
#   zaprel_check_links_without(TARGET WITHOUT LIBRARY...)
function(zaprel_check_links_without target)
  cmake_parse_arguments(C "" "" "WITHOUT" ${ARGN})
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(links)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      if(link IN_LIST C_WITHOUT)
        message(FATAL_ERROR "${target} may not link ${link}, but ${current} links it")
      endif()
      if(NOT link MATCHES "^\\$<")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
endfunction()
