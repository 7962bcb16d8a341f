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
  if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    # i686 ld (2.40) drops the code of an import member that only its __imp_ symbol is linked for,
    # as for an ordinary import; in a delay-load library the address slot points into that code (the
    # jump to the helper), so a call through it jumps to 0. A function declared for import (WinINet's
    # are) is only ever reached that way: each function's own symbol is therefore asked for, which
    # keeps its code.
    file(STRINGS ${def_file} exports REGEX "^[A-Za-z_][A-Za-z0-9_]*@[0-9]+")
    set(keep)
    foreach(line IN LISTS exports)
      if(line MATCHES "; x86_64 only$")
        continue()
      endif()
      string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*@[0-9]+" name "${line}")
      list(APPEND keep "-Wl,-u,_${name}")
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_OPTIONS "${keep}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  endif()
endfunction()
