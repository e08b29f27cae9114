#pragma once
#include <QString>
#include <QWidget>
#include <functional>

#include "hollmar/style/kit.h"

namespace hollmar::style {

// A pressable control of the kit. It carries an action name and an argument text, so the
// screens (and a debug channel, through trigger()) can act on controls by name. A press
// counts when the pointer is released over the control; a disabled control takes no input
// and cannot be triggered.
class ActionControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString action READ action)
    Q_PROPERTY(QString argument READ argument)

  public:
    explicit ActionControl(StyleKit& kit, QWidget* parent = nullptr);

    void setAction(const QString& action, const QString& argument = QString());
    const QString& action() const { return action_; }
    const QString& argument() const { return argument_; }

    // Called with (action, argument) on every accepted press, before the signal.
    std::function<void(const QString&, const QString&)> onTrigger;

    // Acts as if pressed; false (and nothing happens) when disabled or hidden.
    bool trigger();

    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }

  signals:
    void triggered(const QString& action, const QString& argument);

  protected:
    StyleKit& kit() const { return kit_; }
    virtual void pressedChanged() {}
    virtual void hoveredChanged() {}

    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void setPressed(bool on);
    void setHovered(bool on);

    StyleKit& kit_;
    QString action_, argument_;
    bool pressed_ = false;
    bool hovered_ = false;
};

// Finds the enabled control with that action (and argument, when given) under root.
ActionControl* findAction(QWidget* root, const QString& action,
                          const QString& argument = QString());

}  // namespace hollmar::style
