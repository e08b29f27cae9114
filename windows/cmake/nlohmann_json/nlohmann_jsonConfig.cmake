# nlohmann::json for the cross build: the header-only library installed on the build
# machine, reached through a folder that holds only its headers, so the build machine's
# own system headers never come before the Windows ones.
set(_hollmar_json_include ${CMAKE_BINARY_DIR}/cross-include)
if(NOT EXISTS ${_hollmar_json_include}/nlohmann)
  file(MAKE_DIRECTORY ${_hollmar_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${_hollmar_json_include}/nlohmann SYMBOLIC)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_hollmar_json_include})
endif()
