# wayloft_demo_setup_program(<signed application>): the target wayloft-demo-setup, the silent
# setup program that carries the signed application as it is (the assembler copies the file in;
# no ".previous" after it, which PE assemblers lack). The header names the labels as the
# assembler wrote them: i686 Windows would otherwise look for them with a leading underscore.
function(wayloft_demo_setup_program application)
  set(out "${CMAKE_CURRENT_BINARY_DIR}")
  file(WRITE "${out}/demo_payload.c"
    "__asm__(\".section .rodata\\n.balign 16\\n.global demo_payload_begin\\ndemo_payload_begin:\\n"
    ".incbin \\\"${application}\\\"\\n.global demo_payload_end\\ndemo_payload_end:\\n.byte 0\\n.text\\n\");\n")
  file(WRITE "${out}/demo_payload.h"
    "// Generated: the signed demo application carried by its setup program.\n"
    "#pragma once\n#include <span>\n"
    "extern \"C\" const unsigned char demo_payload_begin[] __asm__(\"demo_payload_begin\");\n"
    "extern \"C\" const unsigned char demo_payload_end[] __asm__(\"demo_payload_end\");\n"
    "inline std::span<const unsigned char> demo_payload() {\n"
    "  return {demo_payload_begin, static_cast<std::size_t>(demo_payload_end - demo_payload_begin)};\n}\n")
  set_source_files_properties("${out}/demo_payload.c" PROPERTIES OBJECT_DEPENDS "${application}")
  if(WIN32)
    set(arguments setup_arguments_win.cc)
  else()
    set(arguments setup_arguments_posix.cc)
  endif()
  add_executable(wayloft-demo-setup "${CMAKE_CURRENT_SOURCE_DIR}/demo_setup.cc" "${CMAKE_CURRENT_SOURCE_DIR}/${arguments}"
    "${out}/demo_payload.c" "${application}")
  target_include_directories(wayloft-demo-setup PRIVATE "${out}")
endfunction()
