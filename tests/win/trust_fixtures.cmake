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
