# Build settings compiled into a generated header. The defaults name unreachable
# placeholder origins, so a default build behaves exactly as an offline one.
set(HOLLMAR_SERVICE_BASE "https://service.invalid" CACHE STRING "Base URL of the maker's web service")
set(HOLLMAR_SITE_ORIGIN "https://site.invalid" CACHE STRING "Origin of the maker's web site")
set(HOLLMAR_SHARE_ADDRESS "https://share.invalid/send" CACHE STRING "Messaging service share address (the message goes in its text parameter)")
set(HOLLMAR_IDENTIFIER "hollmar" CACHE STRING "Identifier of the program")
set(HOLLMAR_UPDATE_PUBKEY "" CACHE STRING "Update public key (minisign, base64)")
# Only for testing against a local service (hollmar-service with its own CA): a PEM file
# whose certificates the separate program hollmar-local trusts besides the system's
# (shell/CMakeLists.txt). The program hollmar never trusts an extra CA, so a release built
# in a folder once configured with this setting cannot carry it.
set(HOLLMAR_EXTRA_CA_FILE "" CACHE FILEPATH "Extra trusted CA certificates (PEM) for the local testing program hollmar-local only")
set(HOLLMAR_MORE_GAMES "" CACHE STRING "The maker's other games for the result screens' strip: id:Title:#rrggbb,... (empty: no strip)")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
