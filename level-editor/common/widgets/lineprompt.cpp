#include "level-editor/common/widgets/lineprompt.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>

namespace vantor {

int LinePromptWidth(const QWidget& dialog, const QString& caption)
{
    // Title bars use the title font; room is kept for the window manager's icon and buttons.
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const QFontMetrics own(dialog.font());
    const int text = std::max(title.horizontalAdvance(caption), own.horizontalAdvance(caption));
    return text + 160;
}

std::optional<QString> AskLine(QWidget* parent, const QString& caption, const QString& prompt,
                               const std::function<bool(QInputDialog&)>& fill)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // The dialog's own layout sets its minimum size: the width goes to the text field.
    const int width = LinePromptWidth(dialog, caption);
    int margins = 0;
    if (QLayout* l = dialog.layout()) {
        const QMargins m = l->contentsMargins();
        margins = m.left() + m.right();
    }
    if (auto* field = dialog.findChild<QLineEdit*>())
        field->setMinimumWidth(width - margins);
    dialog.setMinimumWidth(width);
    const bool ok = fill ? fill(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace vantor
