# Build settings compiled into a generated header. The defaults name unreachable
# placeholder origins, so a default build behaves exactly as an offline one.
set(HOLLMAR_SERVICE_BASE "https://service.invalid" CACHE STRING "Base URL of the maker's web service")
set(HOLLMAR_SITE_ORIGIN "https://site.invalid" CACHE STRING "Origin of the maker's web site")
set(HOLLMAR_SHARE_ADDRESS "https://share.invalid/send" CACHE STRING "Messaging service share address (the message goes in its text parameter)")
set(HOLLMAR_IDENTIFIER "hollmar" CACHE STRING "Identifier of the program")
set(HOLLMAR_UPDATE_PUBKEY "" CACHE STRING "Update public key (minisign, base64)")
# Only for builds made to test against a local service (hollmar-service with its own CA):
# a PEM file whose certificates this build trusts in addition to the system's.
set(HOLLMAR_EXTRA_CA_FILE "" CACHE FILEPATH "Extra trusted CA certificates (PEM), local testing builds only")
set(HOLLMAR_EXTRA_CA_PEM "")
if(HOLLMAR_EXTRA_CA_FILE)
  file(READ "${HOLLMAR_EXTRA_CA_FILE}" HOLLMAR_EXTRA_CA_PEM)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${HOLLMAR_EXTRA_CA_FILE}")
endif()
set(HOLLMAR_MORE_GAMES "" CACHE STRING "The maker's other games for the result screens' strip: id:Title:#rrggbb,... (empty: no strip)")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
