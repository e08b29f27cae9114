#pragma once
// The packaged resources: an immutable table built into the program that maps a path such
// as "/favicon.svg" to its Brotli-compressed bytes. Nothing is read from the disk.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hollmar {

struct PackedResource {
    const char* path;
    const unsigned char* data;  // Brotli stream
    std::size_t packedSize;
    std::size_t size;  // bytes once decompressed
};

namespace resource_table {
// Generated at build time by hollmar-pack-resources.
extern const std::span<const PackedResource> ENTRIES;
}  // namespace resource_table

struct Resource {
    std::string bytes;
    std::string_view contentType;
};

// Every entry of the table, in packing order.
std::span<const PackedResource> packedResources();

// The decompressed entry with the content type of its extension; nullopt for an unknown
// path or a stream that does not decompress to the recorded size.
std::optional<Resource> loadResource(std::string_view path);

// "font/woff2", "image/svg+xml", ...; "application/octet-stream" for anything unknown.
std::string_view contentTypeFor(std::string_view path);

// Decompresses a whole Brotli stream that must give exactly `size` bytes.
std::optional<std::string> brotliDecompress(const unsigned char* data, std::size_t packedSize,
                                            std::size_t size);

}  // namespace hollmar
