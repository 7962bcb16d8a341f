# A throw-away code-signing PKI in the build tree and an Authenticode-signed copy of the installer
# (bin/lite_installer_signed.exe) for the tests of the distribution tag. The installer itself stays
# unsigned: the size check and the other tests use it as it is built.
find_program(KORVEL_OSSLSIGNCODE osslsigncode REQUIRED)
find_program(KORVEL_OPENSSL openssl REQUIRED)

set(KORVEL_TEST_PKI_DIR ${CMAKE_BINARY_DIR}/test_pki)
set(korvel_test_pki_done ${KORVEL_TEST_PKI_DIR}/.complete)
add_custom_command(OUTPUT ${korvel_test_pki_done}
  COMMAND ${CMAKE_COMMAND} -E env OPENSSL=${KORVEL_OPENSSL}
          ${CMAKE_SOURCE_DIR}/tools/test_pki/make_test_pki.sh ${KORVEL_TEST_PKI_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${korvel_test_pki_done}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/test_pki/make_test_pki.sh
  COMMENT "Creating the test code-signing PKI"
  VERBATIM)

# The local distribution server's HTTPS certificate for 127.0.0.1 and localhost, from the same root,
# which the tests' Wine prefix trusts.
set(KORVEL_TEST_SERVER_CERT ${KORVEL_TEST_PKI_DIR}/server_localhost.pem)
set(KORVEL_TEST_SERVER_KEY ${KORVEL_TEST_PKI_DIR}/server_localhost.key)
set(korvel_test_server_cert_done ${KORVEL_TEST_PKI_DIR}/.server_cert_complete)
add_custom_command(OUTPUT ${korvel_test_server_cert_done}
  COMMAND ${CMAKE_COMMAND} -E env OPENSSL=${KORVEL_OPENSSL}
          ${CMAKE_SOURCE_DIR}/tools/test_pki/make_server_cert.sh ${KORVEL_TEST_PKI_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${korvel_test_server_cert_done}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/test_pki/make_server_cert.sh ${korvel_test_pki_done}
  COMMENT "Issuing the test HTTPS server certificate"
  VERBATIM)
add_custom_target(test_server_cert ALL DEPENDS ${korvel_test_server_cert_done})

set(korvel_signed_installer ${CMAKE_BINARY_DIR}/bin/lite_installer_signed.exe)
add_custom_command(OUTPUT ${korvel_signed_installer}
  COMMAND ${CMAKE_COMMAND} -E remove -f ${korvel_signed_installer}.partial
  COMMAND ${KORVEL_OSSLSIGNCODE} sign -h sha256
          -certs ${KORVEL_TEST_PKI_DIR}/codesign_sha256.pem -key ${KORVEL_TEST_PKI_DIR}/codesign_sha256.key
          -n "Korvel Browser lite installer (TEST)"
          -in $<TARGET_FILE:lite_installer> -out ${korvel_signed_installer}.partial
  COMMAND ${CMAKE_COMMAND} -E rename ${korvel_signed_installer}.partial ${korvel_signed_installer}
  DEPENDS lite_installer ${korvel_test_pki_done}
  COMMENT "Signing a test copy of lite_installer.exe"
  VERBATIM)
add_custom_target(lite_installer_signed ALL DEPENDS ${korvel_signed_installer})

# The distributor's stamping tool is a host program, built by the host tree.
set(KORVEL_HOST_STAMP_TAG ${CMAKE_SOURCE_DIR}/build/host/bin/stamp_tag CACHE FILEPATH
    "The host build's stamp_tag program, used by the tests of the signed installer")
add_test(NAME stamp_tag_e2e
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/stamp_tag_test.py
                 --stamp-tag ${KORVEL_HOST_STAMP_TAG} --osslsigncode ${KORVEL_OSSLSIGNCODE}
                 --ca ${KORVEL_TEST_PKI_DIR}/root_ca.pem --signed ${korvel_signed_installer}
                 --unsigned $<TARGET_FILE:lite_installer> --work-dir ${CMAKE_CURRENT_BINARY_DIR}/stamp_tag_e2e)
set_tests_properties(stamp_tag_e2e PROPERTIES TIMEOUT 120)

# The stamped installer under Wine.
if(KORVEL_FLAVOUR STREQUAL "local")
  add_test(NAME distribution_tag_e2e
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/distribution_tag_test.py
                   --wine-run ${CMAKE_SOURCE_DIR}/scripts/wine_run.sh --stamp-tag ${KORVEL_HOST_STAMP_TAG}
                   --signed ${korvel_signed_installer} --work-dir ${CMAKE_CURRENT_BINARY_DIR}/distribution_tag_e2e)
  set_tests_properties(distribution_tag_e2e PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
    TIMEOUT 300
    RESOURCE_LOCK installer_instance)
endif()

# The stand-in setup program and its fixtures, built by each tree that runs the tests.
if(KORVEL_FLAVOUR STREQUAL "local")
  include(cmake/standin_fixtures.cmake)
endif()
