/*
 * Builds the addresses of a web service, a site and a share page, and ready HTTP requests for some
 * of the service's addresses; it sends nothing itself. The constructor trims both bases once, so
 * the URL methods can append paths that start with a slash. The request methods take their address
 * from the matching URL method and leave unset fields at their defaults, such as GET.
 */
#include "hollmar/web/web_service.h"

#include <utility>

namespace hollmar {

namespace {
std::string withoutTrailingSlashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

// The share address is kept as given, since shareUrl looks at how it ends.
WebService::WebService(std::string serviceBase, std::string siteOrigin, std::string shareAddress)
    : serviceBase_(withoutTrailingSlashes(std::move(serviceBase))),
      siteOrigin_(withoutTrailingSlashes(std::move(siteOrigin))),
      shareAddress_(std::move(shareAddress)) {}

std::string WebService::seasonsUrl() const {
    return serviceBase_ + "/seasons.json";
}
std::string WebService::syncUrl() const {
    return serviceBase_ + "/api/sync";
}
std::string WebService::helloUrl() const {
    return serviceBase_ + "/api/hello";
}
std::string WebService::updateManifestUrl() const {
    // GAME_ID goes in unencoded, so it must hold only characters that a URL path takes as they
    // are.
    return serviceBase_ + "/updates/" + std::string(GAME_ID) + "/windows.json";
}

HttpRequest WebService::seasonsRequest() const {
    HttpRequest r;
    r.url = seasonsUrl();
    r.bypassCache = true;
    return r;
}

HttpRequest WebService::syncRequest(std::string json) const {
    HttpRequest r;
    r.method = HttpRequest::Method::Post;
    r.url = syncUrl();
    r.body = std::move(json);
    r.contentType = "application/json";
    return r;
}

HttpRequest WebService::helloRequest(std::string json) const {
    HttpRequest r;
    r.method = HttpRequest::Method::Post;
    r.url = helloUrl();
    r.body = std::move(json);
    // Plain text keeps the ping a "simple" request for the service.
    r.contentType = "text/plain";
    return r;
}

HttpRequest WebService::updateManifestRequest() const {
    HttpRequest r;
    r.url = updateManifestUrl();
    return r;
}

std::string WebService::sharedLinkUrl(std::string_view gameId) const {
    return serviceBase_ + "/" + percentEncode(gameId) + "/";
}

std::string WebService::siteHomeUrl() const {
    return siteOrigin_ + "/";
}

std::string WebService::siteGameUrl(std::string_view gameId) const {
    return siteOrigin_ + "/games/" + percentEncode(gameId) + "/";
}

std::string WebService::shareUrl(std::string_view message) const {
    // An address without a query gets "?text=", one holding "?a=1" gets "&text=", and one already
    // ending in "?" or "&" gets no joiner.
    const char joiner = shareAddress_.find('?') == std::string::npos ? '?' : '&';
    std::string url = shareAddress_;
    if (!url.empty() && url.back() != '?' && url.back() != '&') url += joiner;
    return url + "text=" + percentEncode(message);
}

std::string percentEncode(std::string_view text) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The bytes must be unsigned: a negative char would make c >> 4 a negative index into HEX. The
    // byte 0xC3 gives 12 and 3, so "%C3".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

}  // namespace hollmar
