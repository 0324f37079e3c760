# Each folder of src/ is a library of its own, and may include only its own
# headers and those of the folders it is declared to use, directly or through
# them. The build checks every include of every file in the folder (the other
# platform's files too) and stops at one that runs the wrong way.

set(VENTRELLE_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# ventrelle_module(<folder> SOURCES <files...> [USES <folders...>])
function(ventrelle_module folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  string(REPLACE "/" "_" target "ventrelle_${folder}")
  list(TRANSFORM arg_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/${folder}/)
  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)

  set(allowed ${folder})
  foreach(used IN LISTS arg_USES)
    string(REPLACE "/" "_" used_target "ventrelle_${used}")
    if(NOT TARGET ${used_target})
      message(FATAL_ERROR "${folder} uses ${used}, which is not declared before it")
    endif()
    target_link_libraries(${target} PUBLIC ${used_target})
    get_property(reach GLOBAL PROPERTY ventrelle_reach_${used_target})
    list(APPEND allowed ${reach})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY ventrelle_reach_${target} ${allowed})

  file(GLOB files CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.h
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/includes/${target}.checked)
  string(REPLACE ";" "," allowed_text "${allowed}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DALLOWED=${allowed_text}
            -DROOT=${PROJECT_SOURCE_DIR}/src -DSTAMP=${stamp}
            -P ${VENTRELLE_CHECK_INCLUDES}
    DEPENDS ${files} ${VENTRELLE_CHECK_INCLUDES}
    COMMENT "Checking the includes of src/${folder}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
