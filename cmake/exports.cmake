# orv2_exports(TARGET LIST_HEADER...): the shared library TARGET exports exactly the names
# of its export lists, headers of entries R(name, ordinal, record size) and N(name, ordinal):
# - on Linux through a linker version script (nothing else reaches the dynamic symbol table);
# - on Windows through a module-definition file that also fixes each export's ordinal and,
#   on 32-bit Windows, binds each plain name to its stdcall symbol "name@bytes", the bytes
#   of arguments the export removes from the stack (8 for a record and its size, else 0).
function(orv2_exports target)
  set(entries)
  foreach(list_header ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_header})
    file(READ ${list_header} text)
    string(REGEX MATCHALL "[RN]\\([A-Za-z0-9]+, *[0-9]+" found "${text}")
    list(APPEND entries ${found})
  endforeach()
  if(WIN32)
    set(content "LIBRARY ${target}.dll\nEXPORTS\n")
    foreach(entry ${entries})
      string(REGEX MATCH "^([RN])\\(([A-Za-z0-9]+), *([0-9]+)$" _ "${entry}")
      set(symbol ${CMAKE_MATCH_2})
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        if(CMAKE_MATCH_1 STREQUAL "R")
          string(APPEND symbol "@8")
        else()
          string(APPEND symbol "@0")
        endif()
      endif()
      string(APPEND content "    ${symbol} @${CMAKE_MATCH_3}\n")
    endforeach()
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    file(GENERATE OUTPUT ${def} CONTENT "${content}")
    # ORV2XLS.dll and its import library ORV2XLS.dll.a, without the "lib" of MinGW's habit.
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "" LINK_DEPENDS ${def})
    target_link_options(${target} PRIVATE ${def} -Wl,--no-undefined)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      # Exported under the plain names. An export that is not stdcall has no symbol
      # "name@bytes" and fails the link.
      target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--disable-stdcall-fixup)
      # The linker's import library would drop the "@bytes" too; dlltool's keeps them for the
      # host's stdcall declarations and imports the plain names.
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_DLLTOOL} --def ${def} --dllname ${target}.dll --kill-at
                --output-lib $<TARGET_LINKER_FILE:${target}>
        VERBATIM)
    endif()
  else()
    set(content "{\n  global:\n")
    foreach(entry ${entries})
      string(REGEX MATCH "^[RN]\\(([A-Za-z0-9]+)," _ "${entry}")
      string(APPEND content "    ${CMAKE_MATCH_1};\n")
    endforeach()
    string(APPEND content "  local: *;\n};\n")
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(GENERATE OUTPUT ${map} CONTENT "${content}")
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,-Bsymbolic)
    # clang leaves the sanitizer runtime out of shared libraries, so the fuzz build cannot
    # insist on every symbol being resolved.
    if(NOT ORV2_FUZZ)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
  endif()
endfunction()
