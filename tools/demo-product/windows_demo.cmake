# The Windows twin of the demo product: the same silent setup program, cross-compiled, carrying
# a small Windows "Wayloft.exe", Authenticode-signed at build time with osslsigncode and the
# demo's code-signing certificate (made in the build folder, never committed).
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
include(demo_certificate.cmake)

# wayloft_demo_authenticode(<output> <input target>): a signed copy of the target's file.
function(wayloft_demo_authenticode output input)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${output}.signing"
    COMMAND "${OSSLSIGNCODE}" sign -certs "${WAYLOFT_DEMO_CERT_DIR}/signer.pem" -ac "${WAYLOFT_DEMO_CERT_DIR}/ca.pem"
            -key "${WAYLOFT_DEMO_CERT_DIR}/signer.key" -h sha256 -n "Wayloft demo"
            -in "$<TARGET_FILE:${input}>" -out "${output}.signing"
    COMMAND "${CMAKE_COMMAND}" -E rename "${output}.signing" "${output}"
    DEPENDS ${input} ${demo_cert_files}
    COMMENT "Signing ${output}"
    VERBATIM)
endfunction()

set(demo_out "${CMAKE_CURRENT_BINARY_DIR}")
add_executable(wayloft-demo-app-win WIN32 demo_app_win.cc)
target_link_options(wayloft-demo-app-win PRIVATE -municode)
wayloft_demo_authenticode("${demo_out}/Wayloft.exe" wayloft-demo-app-win)

# A console program, as a silent setup is: it writes nothing unless its command line is wrong.
wayloft_demo_setup_program("${demo_out}/Wayloft.exe")

wayloft_demo_authenticode("${demo_out}/wayloft_setup.exe" wayloft-demo-setup)
add_custom_target(wayloft_demo_product_win ALL DEPENDS "${demo_out}/wayloft_setup.exe")
set(WAYLOFT_DEMO_SETUP_WIN "${demo_out}/wayloft_setup.exe" CACHE INTERNAL "The signed Windows demo setup")
set(WAYLOFT_DEMO_SETUP_WIN_UNSIGNED "$<TARGET_FILE:wayloft-demo-setup>" CACHE INTERNAL "The same, unsigned")
