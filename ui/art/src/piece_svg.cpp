/*
 * Builds chess pieces as standalone SVG strings from a table of shapes and a set of colours. A
 * piece's elements are walked twice: first for fill, outline and detail marks, then for a white
 * sheen laid over the body shapes. Colours pass through a parse and format step before they reach
 * the markup, and numbers are written independently of the locale. No state is kept between calls,
 * so each document follows from its letter, side and colour set alone.
 */
#include "hollmar/art/piece_svg.h"

#include <charconv>

#include "hollmar/art/piece_shapes.h"

namespace hollmar {

namespace {

// Six significant digits, as "%g" would write them, but always with a decimal point: the
// printf family follows the process's locale, and a decimal comma breaks the document.
std::string num(double v) {
    char buf[32];
    // The result code is not checked because six digits with sign, point and exponent, as in
    // -1.23457e-308, take 13 characters and fit the buffer.
    const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, result.ptr);
}

// Returns the parsed number formatted anew, not the caller's own text, so a malformed colour
// cannot upset the attribute it lands in. If the fallback fails to parse too, the number 0 is
// formatted.
std::string safeColor(const std::string& value, const std::string& fallback) {
    const auto rgb = parseHex(value);
    return formatHex(rgb ? *rgb : parseHex(fallback).value_or(0));
}

std::string stop(const char* offset, const std::string& color) {
    return std::string("<stop offset=\"") + offset + "\" stop-color=\"" + color + "\"/>";
}

// The element's geometry plus the attributes that override the group's paint.
std::string element(const PieceElement& e, const std::string& attrs) {
    std::string out;
    // An empty path string is what marks an element as a circle; cx, cy and r are read only then.
    if (e.d.empty()) {
        out = "<circle cx=\"" + num(e.cx) + "\" cy=\"" + num(e.cy) + "\" r=\"" + num(e.r) + "\"";
    } else {
        out = "<path d=\"" + std::string(e.d) + "\"";
    }
    if (!attrs.empty()) out += " " + attrs;
    return out + "/>";
}

}  // namespace

std::string pieceSvg(char letter, bool black, const PieceColorSet& set) {
    const PieceDesign* design = pieceDesign(letter);
    // A letter without a design gives an empty string, not an empty SVG document.
    if (!design) return {};

    const PieceColor& given = black ? set.black : set.white;
    const PieceColor& standard = black ? PIECE_COLORS.black : PIECE_COLORS.white;
    const std::string fill = safeColor(given.fill, standard.fill);
    const std::string stroke = safeColor(given.stroke, standard.stroke);
    const std::string detail = safeColor(given.detail, standard.detail);

    // Letter k gives "gwk" for white and "gbk" for black, and the sheen gradient appends "h".
    // Distinct ids keep the url(#...) references apart when several pieces are placed inline in
    // one page.
    const std::string id = std::string("g") + (black ? "b" : "w") + letter;
    const std::string light = mixHex(fill, "#ffffff", black ? 0.22 : 0.5);
    const std::string dark = mixHex(fill, "#000000", black ? 0.45 : 0.22);
    const char* sheen = black ? "0.28" : "0.75";

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">";
    svg += "<defs>";
    // Both gradients run in each shape's own bounding box (the default units).
    svg += "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">";
    svg += stop("0", light) + stop("0.55", fill) + stop("1", dark);
    svg += "</linearGradient>";
    svg += "<linearGradient id=\"" + id + "h\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">";
    svg +=
        std::string("<stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"") + sheen + "\"/>";
    // The sheen runs left to right and is gone at 35% of the shape's width; the last stop's zero
    // opacity holds from there on.
    svg += "<stop offset=\"0.35\" stop-color=\"#ffffff\" stop-opacity=\"0\"/>";
    svg += "</linearGradient>";
    svg += "</defs>";

    svg += "<g fill=\"url(#" + id + ")\" stroke=\"" + stroke +
           "\" stroke-width=\"3.4\" stroke-linejoin=\"round\" stroke-linecap=\"round\">";
    for (const PieceElement& e : design->elements) {
        switch (e.kind) {
            case ElementKind::Body:
                svg += element(e, "");
                break;
            case ElementKind::DetailLine:
                svg += element(e, "fill=\"none\" stroke=\"" + detail + "\"");
                break;
            case ElementKind::DetailDot:
                svg += element(e, "fill=\"" + detail + "\" stroke=\"none\"");
                break;
        }
    }
    svg += "</g>";

    // The sheen never touches the detail marks: lines are left out, dots kept but unpainted.
    svg += "<g fill=\"url(#" + id + "h)\" stroke=\"none\">";
    for (const PieceElement& e : design->elements) {
        switch (e.kind) {
            case ElementKind::Body:
                svg += element(e, "");
                break;
            case ElementKind::DetailLine:
                break;
            case ElementKind::DetailDot:
                svg += element(e, "fill=\"none\"");
                break;
        }
    }
    svg += "</g></svg>";
    return svg;
}

std::vector<std::pair<std::string, std::string>> pieceDocuments(const PieceColorSet& set) {
    std::vector<std::pair<std::string, std::string>> docs;
    // The order is wp, bp, wn, bn and so on, twelve entries in all; a letter without a design
    // would still get its entry, with an empty document.
    for (char letter : std::string_view("pnbrqk")) {
        docs.emplace_back(std::string("w") + letter, pieceSvg(letter, false, set));
        docs.emplace_back(std::string("b") + letter, pieceSvg(letter, true, set));
    }
    return docs;
}

}  // namespace hollmar
