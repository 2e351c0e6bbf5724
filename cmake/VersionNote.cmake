# wayloft_add_version_note(<target>): writes the project's version (PROJECT_VERSION,
# major.minor.patch.tweak) into an ELF note of the executable, as the fixed file information
# of a Windows version resource holds it. FuntionImpl::fileVersionText reads it back.
include_guard(GLOBAL)

function(wayloft_add_version_note target)
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(version_${part} "${PROJECT_VERSION_${part}}")
    if(version_${part} STREQUAL "")
      set(version_${part} 0)
    endif()
  endforeach()
  math(EXPR WAYLOFT_VERSION_MS "(${version_MAJOR} << 16) | ${version_MINOR}")
  math(EXPR WAYLOFT_VERSION_LS "(${version_PATCH} << 16) | ${version_TWEAK}")
  # configure_file leaves the file alone when its text would not change.
  set(note_source "${PROJECT_BINARY_DIR}/generated/version_note.c")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version_note.c.in" "${note_source}" @ONLY)
  target_sources(${target} PRIVATE "${note_source}")
endfunction()
