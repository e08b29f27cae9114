#pragma once
// Builds reward panel views from real layer data (the built-in seasons file, the catalogue,
// the track and a real wallet record) and reads back what they show.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/meta_views/reward_views.h"
#include "hollmar/meta_views/view_parts.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/style/text.h"
#include "memory_store.h"
#include "hollmar/meta/seasons.h"

namespace hollmar::metaui::test {

using Control = std::pair<QString, QString>;  // action, argument

// A player on day one: the supporter set only, as the layer gives it at start.
inline meta::WalletRecord freshRecord() {
    testing::MemoryStore store;
    meta::Wallet w(store, "hollmar");
    for (const std::string& id : meta::supporterItemIds()) w.give(meta::Reward::ofItem(id));
    return w.record();
}

class ViewsTest : public ::testing::Test {
  protected:
    ViewsTest() { kit.fonts().registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR)); }

    ViewModel at(const meta::WalletRecord& record, const std::string& day) const {
        return viewModelAt(record, meta::builtInSeasonsFile(), gameSlots(), day);
    }

    // The view laid out at a width, as the panel would give it.
    QWidget* build(const QString& view, const ViewModel& m, int width = 620) {
        built_.reset(buildView(kit, view, m, [this](const QString& a, const QString& arg) {
            pressed.emplace_back(a, arg);
        }));
        built_->setAttribute(Qt::WA_DontShowOnScreen);
        built_->resize(width, built_->heightForWidth(width));
        built_->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return built_.get();
    }

    static std::vector<Control> controls(QWidget* root) {
        std::vector<Control> out;
        for (auto* c : root->findChildren<style::ActionControl*>())
            if (c->isVisibleTo(root)) out.emplace_back(c->action(), c->argument());
        return out;
    }
    static std::vector<Control> controlsWith(QWidget* root, const QString& action) {
        std::vector<Control> out;
        for (const Control& c : controls(root))
            if (c.first == action) out.push_back(c);
        return out;
    }
    static QStringList texts(QWidget* root) {
        QStringList out;
        for (auto* t : root->findChildren<style::StyledText*>())
            if (t->isVisibleTo(root)) out << t->text();
        return out;
    }
    static bool showsText(QWidget* root, const QString& text) { return texts(root).contains(text); }
    static ItemCard* card(QWidget* root, const QString& id) {
        for (auto* c : root->findChildren<ItemCard*>())
            if (c->itemId() == id) return c;
        return nullptr;
    }
    static QStringList cardIds(QWidget* root) {
        QStringList out;
        for (auto* c : root->findChildren<ItemCard*>()) out << c->itemId();
        return out;
    }

    VirtualScheduler scheduler;
    style::StyleKit kit{scheduler};
    std::vector<Control> pressed;

  private:
    std::unique_ptr<QWidget> built_;
};

}  // namespace hollmar::metaui::test
