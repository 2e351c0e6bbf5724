# The demo's code-signing CA and signer, made in the build folder (never committed); both the
# Linux and the Windows demo setups are signed with them. Sets demo_cert_files.
set(WAYLOFT_DEMO_CERT_DIR "${CMAKE_BINARY_DIR}/demo-signing" CACHE INTERNAL "Demo code-signing CA and signer")
set(demo_cert_files "${WAYLOFT_DEMO_CERT_DIR}/ca.pem" "${WAYLOFT_DEMO_CERT_DIR}/signer.pem"
                    "${WAYLOFT_DEMO_CERT_DIR}/signer.key")
add_custom_command(
  OUTPUT ${demo_cert_files}
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/make-test-certificate.sh" codesign "${WAYLOFT_DEMO_CERT_DIR}"
  DEPENDS "${PROJECT_SOURCE_DIR}/scripts/make-test-certificate.sh"
  COMMENT "Making the demo's code-signing certificate")
