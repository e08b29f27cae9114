/*
 * Finds a file packed into the program by its path and hands it out unpacked, together with a MIME
 * type. loadResource walks the packed table in order, has the matching entry decompressed into a
 * fresh string and derives the type from the path alone. Nothing is kept between calls, so loading
 * the same path twice unpacks it twice.
 */
#include "hollmar/resources/resources.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace hollmar {

std::span<const PackedResource> packedResources() {
    return resource_table::ENTRIES;
}

std::optional<std::string> brotliDecompress(const unsigned char* data, std::size_t packedSize,
                                            std::size_t size) {
    // One byte of room beyond the recorded size: a stream that wants to write more than it
    // should is then caught as a mismatch instead of a plain "buffer full".
    std::string out(size + 1, '\0');
    std::size_t written = out.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(packedSize, data, &written, reinterpret_cast<uint8_t*>(out.data()));
    // written goes in as the buffer's capacity and comes back as the length produced. With a
    // recorded size of 10 the buffer holds 11 bytes, and a stream yielding 9 or 11 bytes is
    // refused alike.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || written != size) return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<Resource> loadResource(std::string_view path) {
    for (const PackedResource& entry : packedResources()) {
        if (path != entry.path) continue;
        auto bytes = brotliDecompress(entry.data, entry.packedSize, entry.size);
        // An entry that does not unpack ends the search, and the caller gets the same nullopt as
        // for an unknown path.
        if (!bytes) return std::nullopt;
        return Resource{std::move(*bytes), contentTypeFor(path)};
    }
    return std::nullopt;
}

std::string_view contentTypeFor(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> TYPES{{
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
        {".json", "application/json"},
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
    }};
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: in "/v1.2/readme" the dot is at 3 and
    // the slash at 5, so the file has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    const std::string_view ext = path.substr(dot);
    for (const auto& [suffix, type] : TYPES) {
        if (ext.size() != suffix.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < ext.size(); ++i) {
            char c = ext[i];
            // Only the path is folded to lower case, so a suffix added to TYPES must be lower case
            // or it can never match.
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != suffix[i]) same = false;
        }
        if (same) return type;
    }
    return "application/octet-stream";
}

}  // namespace hollmar
