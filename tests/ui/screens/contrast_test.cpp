// Texts on the screens without a backdrop lie over the board: measured in the rendered
// picture, each must stand out from whatever square lies under and around its glyphs.
#include <QTest>
#include <algorithm>
#include <cmath>

#include "hollmar/game/board_theme.h"
#include "hollmar/style/button.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/text.h"
#include "screens_fixture.h"

namespace hollmar::testing {
namespace {

// Relative luminance and contrast ratio as the web's accessibility rules define them.
double luminance(QColor c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double distance(QColor a, QColor b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

struct Measured {
    int glyphPixels = 0;
    double worst = 1e9;
};

// Over the picture with the glyphs and the one without them (halo and ground unchanged):
// each pixel of a glyph in its own colour against the lightest ground within 2 px of it.
Measured measure(const QImage& with, const QImage& without, QRect area, QColor colour) {
    Measured m;
    area &= with.rect().adjusted(2, 2, -2, -2);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor glyph = with.pixelColor(x, y);
            if (distance(glyph, colour) > 24 || distance(glyph, without.pixelColor(x, y)) < 24)
                continue;
            ++m.glyphPixels;
            double lightest = 0;
            QColor ground;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QColor c = without.pixelColor(x + dx, y + dy);
                    if (luminance(c) >= lightest) {
                        lightest = luminance(c);
                        ground = c;
                    }
                }
            m.worst = std::min(m.worst, contrast(glyph, ground));
        }
    }
    return m;
}

TEST_F(ScreensTest, TextsOverTheBoardReadOnEverySquare) {
    // Every theme's light and dark squares, and white for any board look.
    host.stripes = {Qt::white};
    for (const BoardTheme& t : THEMES) {
        host.stripes.push_back(QColor(QString::fromStdString(t.light)));
        host.stripes.push_back(QColor(QString::fromStdString(t.dark)));
    }
    make();
    for (const char* action : {"setup", "puzzles", "themes", "how", "settings"}) {
        SCOPED_TRACE(action);
        screens->showMenu("");
        settle();
        press(QString::fromLatin1(action));
        ASSERT_EQ(screens->panel()->backdrop(), style::Backdrop::None);
        // Windows small enough that the board lies under the texts.
        for (const QSize size : {QSize(1100, 800), QSize(360, 640)}) {
            SCOPED_TRACE(size.width());
            resize(size.width(), size.height());
            style::ScreenFrame* frame = screens->panel()->screen();
            struct Text {
                QWidget* widget;
                QColor colour;
                QString words;
            };
            std::vector<Text> texts;
            std::vector<style::StyledText*> styled;
            std::vector<style::Button*> buttons;
            style::ColumnLayout* column = frame->column();
            for (int i = 0; i < column->count(); ++i)
                if (auto* t = qobject_cast<style::StyledText*>(column->itemAt(i)->widget())) {
                    styled.push_back(t);
                    texts.push_back({t, t->style().color, t->text()});
                }
            for (style::Button* b : frame->findChildren<style::Button*>())
                if (!b->look().fillTop.isValid()) {
                    buttons.push_back(b);
                    texts.push_back({b, b->look().label, b->label()});
                }
            ASSERT_FALSE(texts.empty());

            const QImage with = host.grab().toImage();
            for (style::StyledText* t : styled) {
                style::TextStyle s = t->style();
                s.color = Qt::transparent;
                t->setStyle(s);
            }
            for (style::Button* b : buttons) {
                style::ButtonLook l = b->look();
                l.label = Qt::transparent;
                b->setLook(l);
            }
            settle();
            const QImage without = host.grab().toImage();

            int measured = 0;
            for (const Text& t : texts) {
                if (!t.widget->isVisible()) continue;
                const QRect area(t.widget->mapTo(&host, QPoint(0, 0)), t.widget->size());
                const Measured m = measure(with, without, area, t.colour);
                if (m.glyphPixels < 20) continue;  // scrolled out of the window
                ++measured;
                EXPECT_GE(m.worst, 4.5) << t.words.toStdString() << " at y " << area.y();
            }
            EXPECT_GE(measured, 2);
            // Back to the real colours for the next size.
            press(QStringLiteral("menu"));
            settle();
            press(QString::fromLatin1(action));
        }
    }
}

}  // namespace
}  // namespace hollmar::testing
