#pragma once
// The maker's web service and web site as this program uses them: every endpoint and page
// address, and the request each endpoint expects. Nothing else builds these addresses.
#include <string>
#include <string_view>

#include "build_settings.h"
#include "hollmar/ports/http_client.h"

namespace hollmar {

inline constexpr std::string_view GAME_ID = "hollmar";

class WebService {
  public:
    // The defaults are the build settings; tests point the service at a loopback server.
    explicit WebService(std::string serviceBase = settings::SERVICE_BASE,
                        std::string siteOrigin = settings::SITE_ORIGIN,
                        std::string shareAddress = settings::SHARE_ADDRESS);

    // Without a trailing "/".
    const std::string& serviceBase() const { return serviceBase_; }
    const std::string& siteOrigin() const { return siteOrigin_; }

    // Service endpoints.
    std::string seasonsUrl() const;         // GET, bypassing caches
    std::string syncUrl() const;            // POST application/json
    std::string helloUrl() const;           // POST text/plain (the body is JSON)
    std::string updateManifestUrl() const;  // GET; the installer address comes from it

    HttpRequest seasonsRequest() const;
    HttpRequest syncRequest(std::string json) const;
    HttpRequest helloRequest(std::string json) const;
    HttpRequest updateManifestRequest() const;

    // Pages, only ever opened in the system browser.
    std::string sharedLinkUrl(std::string_view gameId = GAME_ID) const;  // service "/{id}/"
    std::string siteHomeUrl() const;                                     // site "/"
    std::string siteGameUrl(std::string_view gameId) const;              // site "/games/{id}/"
    // The messaging service's share address with `text` set to the message.
    std::string shareUrl(std::string_view message) const;

  private:
    std::string serviceBase_;
    std::string siteOrigin_;
    std::string shareAddress_;
};

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string percentEncode(std::string_view text);

}  // namespace hollmar
