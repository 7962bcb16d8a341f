# The brand and partner packages carried in lite_installer.exe's resources, built from
# resources/packages/ with tools/build_package.py (gcab, MSZIP).
find_program(KORVEL_GCAB gcab REQUIRED)

set(KORVEL_PACKAGE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/resources/packages)
set(KORVEL_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages)

# korvel_package(NAME CONFIG_NAME [STORED\\NAME=RELATIVE_SOURCE ...]) -> packages/NAME.cab
function(korvel_package name config_name)
  set(output ${KORVEL_PACKAGE_DIR}/${name}.cab)
  set(entries "${config_name}=${KORVEL_PACKAGE_SOURCE_DIR}/${name}/${config_name}.json")
  set(depends ${KORVEL_PACKAGE_SOURCE_DIR}/${name}/${config_name}.json)
  foreach(extra ${ARGN})
    string(REGEX REPLACE "^[^=]*=" "" relative "${extra}")
    string(REGEX REPLACE "=.*$" "" stored "${extra}")
    list(APPEND entries "${stored}=${KORVEL_PACKAGE_SOURCE_DIR}/${name}/${relative}")
    list(APPEND depends ${KORVEL_PACKAGE_SOURCE_DIR}/${name}/${relative})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/build_package.py --gcab ${KORVEL_GCAB}
            --output ${output} --stage ${KORVEL_PACKAGE_DIR}/${name}.stage ${entries}
    DEPENDS ${depends} ${CMAKE_SOURCE_DIR}/tools/build_package.py
    COMMENT "Packaging ${name}" VERBATIM)
  set_property(GLOBAL APPEND PROPERTY KORVEL_PACKAGE_FILES ${output})
endfunction()

korvel_package(default brand_config)
korvel_package(korvel brand_config)
korvel_package(ua_uk brand_config)
korvel_package(ua_ru brand_config)
korvel_package(tb brand_config)
korvel_package(partner partner_config
  "resources\\grida=resources/grida"
  "resources\\configs\\all_zip=resources/configs/all_zip")

# The resource script that links them in: 319 the default brand, 320 the partner, BRAND_<NAME> the rest.
file(WRITE ${KORVEL_PACKAGE_DIR}/packages.rc.in
"319 BIN \"${KORVEL_PACKAGE_DIR}/default.cab\"
320 BIN \"${KORVEL_PACKAGE_DIR}/partner.cab\"
BRAND_KORVEL BIN \"${KORVEL_PACKAGE_DIR}/korvel.cab\"
BRAND_UA_UK BIN \"${KORVEL_PACKAGE_DIR}/ua_uk.cab\"
BRAND_UA_RU BIN \"${KORVEL_PACKAGE_DIR}/ua_ru.cab\"
BRAND_TB BIN \"${KORVEL_PACKAGE_DIR}/tb.cab\"
")
configure_file(${KORVEL_PACKAGE_DIR}/packages.rc.in ${KORVEL_PACKAGE_DIR}/packages.rc COPYONLY)
get_property(KORVEL_PACKAGE_FILES GLOBAL PROPERTY KORVEL_PACKAGE_FILES)
add_custom_target(korvel_packages DEPENDS ${KORVEL_PACKAGE_FILES})
set_source_files_properties(${KORVEL_PACKAGE_DIR}/packages.rc PROPERTIES OBJECT_DEPENDS "${KORVEL_PACKAGE_FILES}")
