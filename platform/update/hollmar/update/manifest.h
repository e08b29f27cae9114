#pragma once
// The update manifest served by the maker's web service: the offered version, optional
// notes and publication time, and where to download the installer with its signature.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/update/semver.h"

namespace hollmar {

struct UpdateManifest {
    std::string version;
    SemVer semver;
    std::string notes;                   // empty when absent
    std::optional<std::string> pubDate;  // RFC 3339 when present
    nlohmann::json platforms;            // an object (empty when absent)
    std::optional<std::string> url;      // top level: one download for every target
    std::optional<std::string> signature;
};

struct UpdateDownload {
    std::string url;
    std::string signature;  // base64 text of a minisign signature file
};

// A value or the message saying why there is none.
template <typename T>
struct UpdateResult {
    std::optional<T> value;
    std::string error;
    bool ok() const { return value.has_value(); }
};

// Reads the manifest text with the size and depth bounds of every JSON answer.
UpdateResult<UpdateManifest> parseUpdateManifest(std::string_view text);

// The keys this build looks for in `platforms`, in order: os-arch-kind, then os-arch.
// Windows: "windows-x86_64-nsis", "windows-x86_64". Linux: "linux-<arch>-run",
// "linux-<arch>" (a program file started with the same arguments).
std::vector<std::string> updatePlatformKeys(std::string_view os, std::string_view arch,
                                            std::string_view kind);
std::vector<std::string> updatePlatformKeys();  // this build's

// The first entry of `platforms` present under one of the keys; when none is, the
// top-level url and signature. Missing or non-text url/signature is an error.
UpdateResult<UpdateDownload> findUpdateDownload(const UpdateManifest& manifest,
                                                const std::vector<std::string>& keys);

}  // namespace hollmar
