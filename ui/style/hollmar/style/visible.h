#pragma once
// What a screen shows, as its tests and the debug channel read it: the kit's controls and
// the texts of its styled text blocks that are visible under a root widget, in child order.
#include <QStringList>
#include <QWidget>
#include <vector>

namespace hollmar::style {

class ActionControl;

std::vector<ActionControl*> visibleControls(const QWidget* root);
// Empty texts are left out.
QStringList visibleTexts(const QWidget* root);

}  // namespace hollmar::style
