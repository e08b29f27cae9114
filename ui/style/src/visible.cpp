#include "hollmar/style/visible.h"

#include "hollmar/style/action_control.h"
#include "hollmar/style/text.h"

namespace hollmar::style {

std::vector<ActionControl*> visibleControls(const QWidget* root) {
    std::vector<ActionControl*> out;
    if (!root) return out;
    for (auto* c : root->findChildren<ActionControl*>())
        if (c->isVisibleTo(root)) out.push_back(c);
    return out;
}

QStringList visibleTexts(const QWidget* root) {
    QStringList out;
    if (!root) return out;
    for (auto* t : root->findChildren<StyledText*>())
        if (t->isVisibleTo(root) && !t->text().isEmpty()) out << t->text();
    return out;
}

}  // namespace hollmar::style
