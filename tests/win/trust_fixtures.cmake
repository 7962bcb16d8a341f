# Fixtures of the trust verification tests, made from the committed trusted list, the list-signing
# test keys and the build's test PKI (see tests/fixtures/trust/make_trust_fixtures.sh), in
# bin/trust_fixtures beside win_tests.exe.
find_program(KORVEL_OPENSSL openssl REQUIRED)
set(korvel_trust_fixture_dir ${CMAKE_BINARY_DIR}/bin/trust_fixtures)
set(korvel_trust_fixture_stamp ${korvel_trust_fixture_dir}/.complete)
add_custom_command(OUTPUT ${korvel_trust_fixture_stamp}
  COMMAND ${CMAKE_SOURCE_DIR}/tests/fixtures/trust/make_trust_fixtures.sh ${KORVEL_OPENSSL}
          ${CMAKE_SOURCE_DIR}/tools/test_pki/list_keys ${CMAKE_BINARY_DIR}/test_pki ${korvel_trust_fixture_dir}
  COMMAND ${CMAKE_COMMAND} -E touch ${korvel_trust_fixture_stamp}
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/trust/make_trust_fixtures.sh
          ${CMAKE_SOURCE_DIR}/tests/fixtures/trust/trusted_list.json
          ${CMAKE_BINARY_DIR}/test_pki/.complete
  COMMENT "Making the trust verification fixtures"
  VERBATIM)
add_custom_target(trust_fixtures DEPENDS ${korvel_trust_fixture_stamp})
# The test PKI and the signed installer come from cmake/test_signing.cmake.
add_dependencies(trust_fixtures lite_installer_signed)

# Copies of a small program of ours signed by the test PKI's signers that need a closer look
# (revoked, expired, a key bit string with an unused bit), as signed_<signer>.exe, each with the
# SHA-256 of its signer's public key in hexadecimal as signed_<signer>.key_sha256.
find_program(KORVEL_OSSLSIGNCODE osslsigncode REQUIRED)
set(korvel_signed_fixture_stamp ${korvel_trust_fixture_dir}/.signed)
set(korvel_signed_fixture_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${korvel_trust_fixture_dir})
foreach(signer revoked expired unused_bit)
  set(stem ${korvel_trust_fixture_dir}/signed_${signer})
  list(APPEND korvel_signed_fixture_commands
    COMMAND ${CMAKE_COMMAND} -E rm -f ${stem}.exe
    COMMAND ${KORVEL_OSSLSIGNCODE} sign -h sha256 -certs ${CMAKE_BINARY_DIR}/test_pki/codesign_${signer}.pem
            -key ${CMAKE_BINARY_DIR}/test_pki/codesign_${signer}.key -n "Korvel trust fixture (TEST)"
            -in $<TARGET_FILE:default_browser_probe_child> -out ${stem}.exe
    COMMAND sh -c "\"$0\" x509 -in \"$1\" -noout -pubkey | \"$0\" rsa -pubin -RSAPublicKey_out -outform DER 2>/dev/null | \"$0\" dgst -sha256 -binary | od -An -v -tx1 | tr -d ' \\n' >\"$2\""
            ${KORVEL_OPENSSL} ${CMAKE_BINARY_DIR}/test_pki/codesign_${signer}.pem ${stem}.key_sha256)
endforeach()
add_custom_command(OUTPUT ${korvel_signed_fixture_stamp}
  ${korvel_signed_fixture_commands}
  COMMAND ${CMAKE_COMMAND} -E touch ${korvel_signed_fixture_stamp}
  DEPENDS default_browser_probe_child ${CMAKE_BINARY_DIR}/test_pki/.complete
  COMMENT "Signing the trust verification fixtures"
  VERBATIM)
add_custom_target(trust_signed_fixtures DEPENDS ${korvel_signed_fixture_stamp})
add_dependencies(trust_fixtures trust_signed_fixtures)
