/*
 * Turns the manifest text into a checked UpdateManifest and picks from it the download that fits
 * this build. Parsing stops at the first problem and returns its message, so a caller gets either
 * a filled manifest or a reason. The keys from updatePlatformKeys then go into findUpdateDownload,
 * which looks at url and signature only in the place it settles on.
 */
#include "hollmar/update/manifest.h"

#include "hollmar/json/json_io.h"
#include "hollmar/update/date_time.h"

namespace hollmar {

namespace {

// A missing key and a value of another type both give nullopt, so "version": 2 is reported as
// having no version.
std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

UpdateResult<UpdateManifest> fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

}  // namespace

UpdateResult<UpdateManifest> parseUpdateManifest(std::string_view input) {
    const std::optional<nlohmann::json> json = parseJson(input);
    if (!json) return fail("the update manifest is not readable JSON");
    if (!json->is_object()) return fail("the update manifest is not a JSON object");

    UpdateManifest m;
    const auto version = text(*json, "version");
    if (!version) return fail("the update manifest has no version");
    const auto semver = parseSemVer(*version);
    if (!semver) return fail("the update manifest's version is not a semantic version");
    m.version = *version;
    m.semver = *semver;

    // Presence is tested apart from type: an absent pub_date is fine, but one that is null or a
    // number is an error, and text() alone could not tell these apart.
    if (json->contains("pub_date")) {
        const auto date = text(*json, "pub_date");
        if (!date || !isRfc3339DateTime(*date))
            return fail("the update manifest's pub_date is not an RFC 3339 date-time");
        m.pubDate = date;
    }
    // Notes that are not text count as absent and do not fail the manifest.
    m.notes = text(*json, "notes").value_or("");

    if (auto it = json->find("platforms"); it != json->end()) {
        if (!it->is_object()) return fail("the update manifest's platforms is not an object");
        m.platforms = *it;
    } else {
        m.platforms = nlohmann::json::object();
    }
    // Either may be missing here; that matters only if findUpdateDownload falls back to them.
    m.url = text(*json, "url");
    m.signature = text(*json, "signature");
    return {std::move(m), {}};
}

// For "linux", "aarch64" and "run" this gives "linux-aarch64-run", then "linux-aarch64". The more
// specific key must come first, because the lookup stops at the first one present.
std::vector<std::string> updatePlatformKeys(std::string_view os, std::string_view arch,
                                            std::string_view kind) {
    const std::string base = std::string(os) + "-" + std::string(arch);
    return {base + "-" + std::string(kind), base};
}

std::vector<std::string> updatePlatformKeys() {
#if defined(__x86_64__) || defined(_M_X64)
    constexpr std::string_view arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    constexpr std::string_view arch = "aarch64";
#else
    constexpr std::string_view arch = "unknown";
#endif
#ifdef _WIN32
    return updatePlatformKeys("windows", arch, "nsis");
#else
    return updatePlatformKeys("linux", arch, "run");
#endif
}

UpdateResult<UpdateDownload> findUpdateDownload(const UpdateManifest& m,
                                                const std::vector<std::string>& keys) {
    // The first key present decides. A malformed entry under it is an error and does not fall
    // through to the next key or to the top level.
    for (const std::string& key : keys) {
        auto it = m.platforms.find(key);
        if (it == m.platforms.end()) continue;
        if (!it->is_object())
            return {std::nullopt, "the update entry " + key + " is not an object"};
        const auto url = text(*it, "url");
        const auto signature = text(*it, "signature");
        if (!url) return {std::nullopt, "the update entry " + key + " has no url"};
        if (!signature) return {std::nullopt, "the update entry " + key + " has no signature"};
        return {UpdateDownload{*url, *signature}, {}};
    }
    // One of the two is enough to enter, so that the message can name the one that is missing.
    if (m.url || m.signature) {
        if (!m.url) return {std::nullopt, "the update manifest has no url"};
        if (!m.signature) return {std::nullopt, "the update manifest has no signature"};
        return {UpdateDownload{*m.url, *m.signature}, {}};
    }
    // front() on an empty list would be undefined, hence the general wording for that case.
    const std::string wanted = keys.empty() ? std::string("this platform") : keys.front();
    return {std::nullopt, "the update manifest has no download for " + wanted};
}

}  // namespace hollmar
