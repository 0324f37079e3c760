# Gives a Windows program its version information, the icon and the
# manifest, from program.rc.in.
set(ventrelle_resources_dir ${CMAKE_CURRENT_LIST_DIR})

function(ventrelle_windows_resources target description)
  set(RC_NAME ${target})
  set(RC_FILE_NAME ${target}.exe)
  set(RC_DESCRIPTION "${description}")
  set(RC_DIR ${ventrelle_resources_dir})
  if(MSVC)
    # The linker writes the manifest and merges this one into it; its own
    # execution level would come twice.
    set(RC_MANIFEST "")
    target_sources(${target} PRIVATE ${ventrelle_resources_dir}/ventrelle.manifest)
    target_link_options(${target} PRIVATE /MANIFESTUAC:NO)
  else()
    set(RC_MANIFEST
        "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${RC_DIR}/ventrelle.manifest\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/resources/${target}.rc)
  configure_file(${ventrelle_resources_dir}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
               ${ventrelle_resources_dir}/ventrelle.ico
               ${ventrelle_resources_dir}/ventrelle.manifest)
endfunction()
