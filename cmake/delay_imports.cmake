# korvel_delay_import_library(TARGET DEF_FILE): an import library whose functions are bound on first
# call by the delay-load helper. The .def names carry the i686 stdcall decoration; it is stripped for
# x86_64, which has none. A name that one architecture lacks (user32's GetWindowLongPtrW is a macro
# for GetWindowLongW on i686) ends with the comment "; x86_64 only" or "; i686 only". dlltool runs in
# the binary folder with relative names: it names the library's symbols after its output path, which
# must not carry the build machine's folders into the program.
function(korvel_delay_import_library target def_file)
  get_filename_component(name ${def_file} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/lib${name}_delay.a)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(def_used ${CMAKE_CURRENT_BINARY_DIR}/${name}_x64.def)
    add_custom_command(OUTPUT ${output}
      COMMAND sed -e "/; i686 only$/d" -e "s/ *;.*$//" -e "s/@[0-9]*$//" ${def_file} > ${def_used}
      COMMAND ${KORVEL_MINGW_TRIPLE}-dlltool --input-def ${name}_x64.def --output-delaylib lib${name}_delay.a
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DEPENDS ${def_file} VERBATIM)
  else()
    set(def_used ${CMAKE_CURRENT_BINARY_DIR}/${name}_x86.def)
    add_custom_command(OUTPUT ${output}
      COMMAND sed -e "/; x86_64 only$/d" ${def_file} > ${def_used}
      COMMAND ${KORVEL_MINGW_TRIPLE}-dlltool --kill-at --input-def ${name}_x86.def --output-delaylib lib${name}_delay.a
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DEPENDS ${def_file} VERBATIM)
  endif()
  add_custom_target(${target}_generate DEPENDS ${output})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${output})
  add_dependencies(${target} ${target}_generate)
endfunction()
