#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace hollmar {

// The program's one window. It shows WINDOW_BACKGROUND until the interface paints, and
// hosts the interface as its single content widget, which fills it.
class MainWindow final : public QWidget {
  public:
    static constexpr const char* TITLE = "hollmar";
    static constexpr QSize INITIAL_SIZE{1100, 800};
    static constexpr QSize MINIMUM_SIZE{360, 520};
    static QColor background() { return QColor(0x13, 0x18, 0x24); }

    explicit MainWindow(QWidget* parent = nullptr);

    // Puts the interface into the window; the window takes ownership and deletes the
    // previous content.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Shows the window in the middle of the available area of its screen, frame included.
    void showCentred();

    // The window as the player sees it, in device pixels.
    QImage screenshot();

  private:
    QPointer<QWidget> content_;
};

}  // namespace hollmar
