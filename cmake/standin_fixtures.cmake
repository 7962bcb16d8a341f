# The stand-in setup program as the installer would download it, and variants that each break one
# thing the installer checks, in bin/standin/ (tools/standin_setup/README.md lists them). Every
# variant is the same program linked with its own TRUSTED.JSON and SIGNATURE.DAT, which the host
# tree's sign_trusted_list makes; the code-signing certificates come from the test PKI.
set(KORVEL_HOST_SIGN_TRUSTED_LIST ${CMAKE_SOURCE_DIR}/build/host/bin/sign_trusted_list CACHE FILEPATH
    "The host build's sign_trusted_list program, used to make the stand-in setup fixtures")
# File and product version of every fixture: the installer's own (tests/win/standin_setup_win_test.cc
# expects it).
set(KORVEL_STANDIN_VERSION "${PROJECT_VERSION}")
if(NOT EXISTS ${KORVEL_HOST_SIGN_TRUSTED_LIST})
  message(WARNING "${KORVEL_HOST_SIGN_TRUSTED_LIST} does not exist yet: build the host tree before this one "
                  "(cmake --build --preset host), or set KORVEL_HOST_SIGN_TRUSTED_LIST")
endif()
string(REPLACE "." "," standin_version_commas "${KORVEL_STANDIN_VERSION}")

set(standin_work ${CMAKE_BINARY_DIR}/standin)
set(standin_out ${CMAKE_BINARY_DIR}/bin/standin)
set(standin_list_keys ${CMAKE_SOURCE_DIR}/tools/test_pki/list_keys)
set(standin_helper ${CMAKE_SOURCE_DIR}/tools/standin_setup/fixture_helper.py)
set(standin_sign ${KORVEL_HOST_SIGN_TRUSTED_LIST})
set(standin_trusted_certs --cert ${KORVEL_TEST_PKI_DIR}/codesign_sha256.pem --cert ${KORVEL_TEST_PKI_DIR}/codesign_sha1.pem)

# A list-signing key that is in no key table, made once per build tree.
add_custom_command(OUTPUT ${standin_work}/unknown_list_key.pem
  COMMAND ${CMAKE_COMMAND} -E make_directory ${standin_work}
  COMMAND ${KORVEL_OPENSSL} genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:1024
          -out ${standin_work}/unknown_list_key.pem
  COMMENT "Creating a list-signing key the installer does not know"
  VERBATIM)

# standin_list(NAME COMMAND...): the command writes lists/NAME/trusted.json and signature.dat.
function(standin_list name)
  set(dir ${standin_work}/lists/${name})
  add_custom_command(OUTPUT ${dir}/trusted.json ${dir}/signature.dat
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${ARGN}
    DEPENDS ${standin_sign} ${korvel_test_pki_done} ${standin_helper} ${standin_work}/unknown_list_key.pem
            ${standin_list_keys}/key0.pem ${standin_work}/lists/good/signature.dat
    COMMENT "Signing the stand-in's trusted list '${name}'"
    VERBATIM)
endfunction()

set(good ${standin_work}/lists/good)
add_custom_command(OUTPUT ${good}/trusted.json ${good}/signature.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${good}
  COMMAND ${standin_sign} sign ${standin_trusted_certs} --key ${standin_list_keys}/key0.pem --index 0
          --json ${good}/trusted.json --signature ${good}/signature.dat
  DEPENDS ${standin_sign} ${korvel_test_pki_done} ${standin_list_keys}/key0.pem
  COMMENT "Signing the stand-in's trusted list 'good'"
  VERBATIM)
standin_list(unknown_list_key
  COMMAND ${standin_sign} sign ${standin_trusted_certs} --key ${standin_work}/unknown_list_key.pem --index 0
          --json ${standin_work}/lists/unknown_list_key/trusted.json
          --signature ${standin_work}/lists/unknown_list_key/signature.dat)
standin_list(key_index_10
  COMMAND ${standin_sign} sign ${standin_trusted_certs} --key ${standin_list_keys}/key0.pem
          --index 10 --allow-any-index --json ${standin_work}/lists/key_index_10/trusted.json
          --signature ${standin_work}/lists/key_index_10/signature.dat)
standin_list(short_signature
  COMMAND ${CMAKE_COMMAND} -E copy ${good}/trusted.json ${standin_work}/lists/short_signature/trusted.json
  COMMAND ${Python3_EXECUTABLE} ${standin_helper} truncate ${good}/signature.dat
          ${standin_work}/lists/short_signature/signature.dat 2)
standin_list(pub_key_mismatch
  COMMAND ${Python3_EXECUTABLE} ${standin_helper} mismatch-list --tool ${standin_sign}
          --cert ${KORVEL_TEST_PKI_DIR}/codesign_sha256.pem --key-from ${KORVEL_TEST_PKI_DIR}/codesign_sha1.pem
          --key ${standin_list_keys}/key0.pem --index 0 --json ${standin_work}/lists/pub_key_mismatch/trusted.json
          --signature ${standin_work}/lists/pub_key_mismatch/signature.dat)

# One unsigned program per list: standin/unsigned/LIST.exe.
set(standin_lists good unknown_list_key key_index_10 short_signature pub_key_mismatch)
foreach(standin_list IN LISTS standin_lists)
  set(standin_json ${standin_work}/lists/${standin_list}/trusted.json)
  set(standin_signature ${standin_work}/lists/${standin_list}/signature.dat)
  set(rc ${standin_work}/lists/${standin_list}/standin_setup.rc)
  configure_file(${CMAKE_SOURCE_DIR}/tools/standin_setup/standin_setup.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${standin_json};${standin_signature}")
  add_executable(standin_setup_${standin_list} WIN32 ${rc})
  target_link_libraries(standin_setup_${standin_list} PRIVATE standin_setup_objects)
  target_link_options(standin_setup_${standin_list} PRIVATE -municode)
  set_target_properties(standin_setup_${standin_list} PROPERTIES
    OUTPUT_NAME ${standin_list} RUNTIME_OUTPUT_DIRECTORY ${standin_work}/unsigned)
endforeach()

# standin_signed(OUTPUT_NAME LIST CERTIFICATE_STEM): bin/standin/OUTPUT_NAME, LIST's program signed.
set(standin_outputs)
function(standin_signed output list certificate)
  set(out ${standin_out}/${output})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${standin_out}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${out}.partial
    COMMAND ${KORVEL_OSSLSIGNCODE} sign -h sha256 -certs ${KORVEL_TEST_PKI_DIR}/${certificate}.pem
            -key ${KORVEL_TEST_PKI_DIR}/${certificate}.key -n "Korvel Browser setup stand-in (TEST)"
            -in $<TARGET_FILE:standin_setup_${list}> -out ${out}.partial
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.partial ${out}
    DEPENDS standin_setup_${list} ${korvel_test_pki_done}
    COMMENT "Signing ${output}"
    VERBATIM)
  set(standin_outputs ${standin_outputs} ${out} PARENT_SCOPE)
endfunction()

standin_signed(standin_setup.exe good codesign_sha256)
standin_signed(standin_setup_untrusted_cert.exe good codesign_untrusted)
standin_signed(standin_setup_unknown_list_key.exe unknown_list_key codesign_sha256)
standin_signed(standin_setup_key_index_10.exe key_index_10 codesign_sha256)
standin_signed(standin_setup_short_signature.exe short_signature codesign_sha256)
standin_signed(standin_setup_pub_key_mismatch.exe pub_key_mismatch codesign_sha256)

add_custom_command(OUTPUT ${standin_out}/standin_setup_unsigned.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:standin_setup_good> ${standin_out}/standin_setup_unsigned.exe
  DEPENDS standin_setup_good
  VERBATIM)
add_custom_command(OUTPUT ${standin_out}/standin_setup_tampered.exe
  COMMAND ${Python3_EXECUTABLE} ${standin_helper} tamper ${standin_out}/standin_setup.exe
          ${standin_out}/standin_setup_tampered.exe
  DEPENDS ${standin_out}/standin_setup.exe ${standin_helper}
  COMMENT "Changing one byte of a signed stand-in"
  VERBATIM)
list(APPEND standin_outputs ${standin_out}/standin_setup_unsigned.exe ${standin_out}/standin_setup_tampered.exe)

add_custom_target(standin_fixtures ALL DEPENDS ${standin_outputs})
add_dependencies(win_tests standin_fixtures)
