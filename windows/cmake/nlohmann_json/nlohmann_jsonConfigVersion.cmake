# The version of the build machine's nlohmann::json package.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
