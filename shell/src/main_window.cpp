#include "hollmar/shell/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace hollmar {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QString::fromLatin1(TITLE));
    setMinimumSize(MINIMUM_SIZE);
    resize(INITIAL_SIZE);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background());
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MainWindow::setContent(QWidget* content) {
    if (content_ == content) return;
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        layout()->addWidget(content_);
        content_->show();
    }
}

void MainWindow::showCentred() {
    const auto centre = [this] {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        if (frame.topLeft() != frameGeometry().topLeft()) move(frame.topLeft());
    };
    // The native window first, so that the frame's size is known when placing it where the
    // system tells it that early; where it only shows once the window is up, place it again.
    winId();
    centre();
    show();
    centre();
}

QImage MainWindow::screenshot() {
    return grab().toImage();
}

}  // namespace hollmar
