# The installer's version is the project's: one header for the code and the resource script, and the
# application manifest, both generated from it.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "The project's VERSION needs all four parts (major.minor.build.patch), not '${PROJECT_VERSION}'")
endif()
foreach(part IN ITEMS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
  if(part GREATER 65535)
    message(FATAL_ERROR "A version resource holds each part of the version in 16 bits: ${PROJECT_VERSION}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/src/lite_installer/product_version.h.in
               ${KORVEL_GENERATED_DIR}/lite_installer/product_version.h @ONLY)
if(KORVEL_WINDOWS)
  # Found by the resource compiler through the generated folder on its include path.
  set(KORVEL_MANIFEST ${KORVEL_GENERATED_DIR}/lite_installer.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/resources/lite_installer.manifest.in ${KORVEL_MANIFEST} @ONLY)
endif()
