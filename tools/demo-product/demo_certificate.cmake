# The demo's code-signing CA and signer, made in the build folder (never committed); both the
# Linux and the Windows demo setups, and the Windows program when no signer is set, are signed
# with them. Sets demo_cert_files; the first folder that includes it owns the rule.
set(WAYLOFT_DEMO_CERT_DIR "${CMAKE_BINARY_DIR}/demo-signing" CACHE INTERNAL "Demo code-signing CA and signer")
set(demo_cert_files "${WAYLOFT_DEMO_CERT_DIR}/ca.pem" "${WAYLOFT_DEMO_CERT_DIR}/signer.pem"
                    "${WAYLOFT_DEMO_CERT_DIR}/signer.key")
if(NOT TARGET wayloft_demo_certificate)
  add_custom_command(
    OUTPUT ${demo_cert_files}
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/make-test-certificate.sh" codesign "${WAYLOFT_DEMO_CERT_DIR}"
    DEPENDS "${PROJECT_SOURCE_DIR}/scripts/make-test-certificate.sh"
    COMMENT "Making the demo's code-signing certificate")
  add_custom_target(wayloft_demo_certificate DEPENDS ${demo_cert_files})
endif()
