/*
 * Turns a web font in memory into a plain sfnt (TrueType or OpenType) font. unpackWebFont chooses
 * by the first four bytes: WOFF2 goes through the woff2 library, WOFF 1.0 is rebuilt table by
 * table, and a bare sfnt is copied unchanged. Both unpackers hold their output to
 * WEB_FONT_MAX_SIZE and return nullopt when a check fails. The read and put helpers work in
 * big-endian order and test no bounds, so callers must check sizes first.
 */
#include "hollmar/platform/web_font.h"

#include <woff2/decode.h>
#include <woff2/output.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hollmar {

namespace {

// char may be signed: without the uint8_t step a byte such as 0x80 would extend its sign over the
// higher bits.
std::uint32_t read32(std::string_view d, std::size_t at) {
    return std::uint32_t(std::uint8_t(d[at])) << 24 | std::uint32_t(std::uint8_t(d[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(d[at + 2])) << 8 | std::uint32_t(std::uint8_t(d[at + 3]));
}

std::uint16_t read16(std::string_view d, std::size_t at) {
    return std::uint16_t(std::uint8_t(d[at]) << 8 | std::uint8_t(d[at + 1]));
}

void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (24 - 8 * i));
}

void put16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = char(v >> 8);
    out[at + 1] = char(v);
}

bool isSfnt(std::uint32_t tag) {
    return tag == 0x00010000 || tag == 0x4F54544F /* OTTO */ || tag == 0x74727565 /* true */;
}

std::optional<std::string> unpackWoff2(std::string_view data) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::size_t size = woff2::ComputeWOFF2FinalSize(bytes, data.size());
    if (size == 0 || size > WEB_FONT_MAX_SIZE) return std::nullopt;
    std::string out;
    out.reserve(size);
    woff2::WOFF2StringOut sink(&out);
    // The size tested above is only what the data announces; this limit holds for what is really
    // written.
    sink.SetMaxSize(WEB_FONT_MAX_SIZE);
    if (!woff2::ConvertWOFF2ToTTF(bytes, data.size(), &sink)) return std::nullopt;
    out.resize(sink.Size());
    return out;
}

// WOFF 1.0: a 44-byte header, a directory of 20-byte entries (tag, offset, compressed
// length, original length, original checksum), then each table stored as is or as a
// zlib stream. The sfnt gets the same tables, in the same (tag) order, 4-byte aligned.
std::optional<std::string> unpackWoff(std::string_view data) {
    constexpr std::size_t HEADER = 44, ENTRY = 20;
    if (data.size() < HEADER || read32(data, 8) != data.size()) return std::nullopt;
    const std::uint32_t flavor = read32(data, 4);
    const std::uint16_t tables = read16(data, 12);
    if (tables == 0 || read16(data, 14) != 0 || HEADER + std::size_t(tables) * ENTRY > data.size())
        return std::nullopt;

    struct Table {
        std::uint32_t tag, offset, compressed, length, checksum;
    };
    std::vector<Table> dir;
    std::size_t total = 12 + 16 * std::size_t(tables);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t at = HEADER + i * ENTRY;
        const Table t{read32(data, at), read32(data, at + 4), read32(data, at + 8),
                      read32(data, at + 12), read32(data, at + 16)};
        // Added as size_t, so with 64-bit sizes an offset near 2^32 cannot wrap round and pass.
        if (t.compressed > t.length || std::size_t(t.offset) + t.compressed > data.size())
            return std::nullopt;
        if (!dir.empty() && t.tag <= dir.back().tag) return std::nullopt;  // sorted, unique
        // Rounds up to a multiple of 4: a length of 5 takes 8 bytes. The copy loop rounds the same
        // way, so its writes stay within total.
        total += (std::size_t(t.length) + 3) & ~std::size_t(3);
        if (total > WEB_FONT_MAX_SIZE) return std::nullopt;
        dir.push_back(t);
    }

    std::string out(total, '\0');
    put32(out, 0, flavor);
    put16(out, 4, tables);
    // The sfnt search fields come from the largest power of two not above the table count. For 10
    // tables: power 8, log2 3, so the fields are 128, 3 and 160 - 128 = 32.
    std::uint16_t power = 1, log2 = 0;
    while (power * 2u <= tables) power *= 2, ++log2;
    put16(out, 6, std::uint16_t(power * 16));
    put16(out, 8, log2);
    put16(out, 10, std::uint16_t(tables * 16 - power * 16));
    std::size_t at = 12 + 16 * std::size_t(tables);
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const Table& t = dir[i];
        const std::size_t record = 12 + 16 * i;
        put32(out, record, t.tag);
        put32(out, record + 4, t.checksum);
        put32(out, record + 8, std::uint32_t(at));
        put32(out, record + 12, t.length);
        // Equal lengths mark a table stored as is.
        if (t.compressed == t.length) {
            std::copy_n(data.data() + t.offset, t.length, out.data() + at);
        } else {
            // Goes in as the room available and comes back as the bytes written; a stream that
            // ends short is refused.
            uLongf length = t.length;
            if (uncompress(reinterpret_cast<Bytef*>(out.data() + at), &length,
                           reinterpret_cast<const Bytef*>(data.data() + t.offset),
                           t.compressed) != Z_OK ||
                length != t.length)
                return std::nullopt;
        }
        at += (std::size_t(t.length) + 3) & ~std::size_t(3);
    }
    return out;
}

}  // namespace

std::optional<std::string> unpackWebFont(std::string_view data) {
    if (data.size() < 12) return std::nullopt;
    const std::uint32_t signature = read32(data, 0);
    if (signature == 0x774F4632 /* wOF2 */) return unpackWoff2(data);
    if (signature == 0x774F4646 /* wOFF */) return unpackWoff(data);
    if (isSfnt(signature)) return std::string(data);
    return std::nullopt;
}

}  // namespace hollmar
