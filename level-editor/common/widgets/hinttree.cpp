/*
 * A tree view whose tool tips come from its owner: each tool tip event on the viewport looks up
 * the node under the mouse and asks OnGetHint for its text. An empty hint, no node there or no
 * handler hides the tip.
 */
#include "level-editor/common/widgets/hinttree.h"

#include <QHelpEvent>
#include <QToolTip>

namespace vantor {

// Mouse tracking keeps the hover position current without a button held.
THintTree::THintTree(QWidget* parent) : TTree2View(parent) { setMouseTracking(true); }

std::string THintTree::HintAt(int x, int y) const
{
    TTree2Node* node = GetNodeAt(x, y);
    if (!node || !OnGetHint)
        return {};
    return OnGetHint(node);
}

bool THintTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        std::string hint = HintAt(help->pos().x(), help->pos().y());
        if (hint.empty()) {
            QToolTip::hideText();
        } else {
            // Template descriptions break their lines with carriage returns.
            QString text = QString::fromLocal8Bit(hint.data(), static_cast<qsizetype>(hint.size()));
            text.replace('\r', '\n');
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        // The event counts as handled, so the base view shows no tip of its own.
        return true;
    }
    return TTree2View::viewportEvent(event);
}

} // namespace vantor
