/*
 * Turns mouse, hover and enabled-state events into two flags and one action call. A left press
 * sets the pressed flag, and a release inside the rectangle ends in trigger(). setPressed and
 * setHovered change the flags and call the subclass hooks just when a value really changes.
 * findAction looks up an enabled, visible control by its action.
 */
#include "hollmar/style/action_control.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace hollmar::style {

ActionControl::ActionControl(StyleKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void ActionControl::setAction(const QString& action, const QString& argument) {
    action_ = action;
    argument_ = argument;
}

bool ActionControl::trigger() {
    // Visibility is taken relative to the window, so a control can be triggered even while its
    // window is not shown.
    if (!isEnabled() || !isVisibleTo(window())) return false;
    const QString action = action_, argument = argument_;  // the handler may delete us
    if (onTrigger) onTrigger(action, argument);
    emit triggered(action, argument);
    return true;
}

void ActionControl::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    setPressed(true);
    e->accept();
}

void ActionControl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    setPressed(false);
    e->accept();
    // A release dragged outside the rectangle ends the press without an action.
    if (rect().contains(e->position().toPoint())) trigger();
}

void ActionControl::enterEvent(QEnterEvent* e) {
    setHovered(true);
    QWidget::enterEvent(e);
}

void ActionControl::leaveEvent(QEvent* e) {
    setHovered(false);
    QWidget::leaveEvent(e);
}

void ActionControl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        setPressed(false);
        setHovered(false);
    }
    QWidget::changeEvent(e);
}

void ActionControl::setPressed(bool on) {
    // Clearing is let through on a disabled control, as changeEvent relies on it to drop the flag.
    if (on && !isEnabled()) return;
    if (pressed_ == on) return;
    pressed_ = on;
    pressedChanged();
    update();
}

void ActionControl::setHovered(bool on) {
    if (on && !isEnabled()) return;
    if (hovered_ == on) return;
    hovered_ = on;
    hoveredChanged();
    update();
}

ActionControl* findAction(QWidget* root, const QString& action, const QString& argument) {
    if (!root) return nullptr;
    for (ActionControl* c : root->findChildren<ActionControl*>()) {
        // A null argument matches any; an empty one that is not null matches just controls whose
        // argument is empty.
        if (c->action() == action && (argument.isNull() || c->argument() == argument) &&
            c->isEnabled() && c->isVisibleTo(root))
            return c;
    }
    return nullptr;
}

}  // namespace hollmar::style
