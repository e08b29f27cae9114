#pragma once
// The rewards layer as the game sees it: started once with the game's options, told about
// season points, asked to open the daily gift and to send the daily hello ping. Until that
// layer exists, NullMetaLayer stands in and does nothing (it never calls `apply`).
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hollmar {

// Colours of a look, "#rrggbb".
struct LookPalette {
    std::string base;
    std::string deep;
    std::string light;
    std::string accent;
    std::string glow;
};

// The part of a cosmetic item the game needs to put a look into effect or draw its picture.
struct LookItem {
    std::string id;
    std::string slot;  // "board" or "pieces" for this game's looks
    std::string name;
    std::string style;  // "season", "night", "deluxe", "shop" or "supporter"
    LookPalette palette;
};

struct MetaSlot {
    std::string id;
    std::string name;
    std::string one;
};

// A drawing surface for item pictures, in the picture's own pixels.
class PreviewCanvas {
  public:
    virtual ~PreviewCanvas() = default;
    virtual void fillRect(double x, double y, double w, double h, const std::string& colour) = 0;
    virtual void strokeRect(double x, double y, double w, double h, const std::string& colour,
                            double lineWidth) = 0;
};

struct MetaOptions {
    std::string game;
    std::string title;
    std::string version;
    // The options' `slots` (named apart from Qt's `slots` keyword macro).
    std::vector<MetaSlot> slotList;
    // Puts an equipped look into effect (an item) or removes it (none).
    std::function<void(const std::string& slot, const std::optional<LookItem>& item)> apply;
    std::function<void()> onClose;
    // Draws an item's picture and answers true, or answers false to leave it to the layer.
    std::function<bool(const std::string& slot, const LookItem& item, PreviewCanvas& canvas,
                       double width, double height)>
        preview;
};

class MetaLayer {
  public:
    virtual ~MetaLayer() = default;
    virtual void init(MetaOptions options) = 0;
    // The bar the main menu shows; its type is known to the Qt side only (empty: none).
    virtual std::any menuBar() = 0;
    virtual void points(int n) = 0;
    virtual void autoDaily() = 0;
    virtual void helloPing(const std::string& gameId) = 0;
};

class NullMetaLayer final : public MetaLayer {
  public:
    void init(MetaOptions options) override { options_ = std::move(options); }
    std::any menuBar() override { return {}; }
    void points(int) override {}
    void autoDaily() override {}
    void helloPing(const std::string&) override {}

    const MetaOptions& options() const { return options_; }

  private:
    MetaOptions options_;
};

}  // namespace hollmar
