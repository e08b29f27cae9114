#pragma once
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QWidget>

#include "hollmar/ports/virtual_scheduler.h"
#include "hollmar/style/kit.h"

namespace hollmar::style {

// A kit on virtual time with the packaged faces registered (once per process).
class KitTest : public ::testing::Test {
  protected:
    KitTest() {
        static const FontFace* faces = [] {
            static Fonts f;
            f.registerFromFolder(QStringLiteral(HOLLMAR_FONT_DIR));
            static FontFace both[2] = {f.regular(), f.bold()};
            return both;
        }();
        kit.fonts().setFaces(faces[0], faces[1]);
    }
    void advance(double ms) { clock.advance(ms); }

    // What the widget paints itself, over transparency (no palette background).
    static QImage snapshot(QWidget* w) {
        QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }

    VirtualScheduler clock;
    StyleKit kit{clock};
};

}  // namespace hollmar::style
