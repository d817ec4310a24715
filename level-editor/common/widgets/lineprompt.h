#pragma once
// A one-line question ("Find Entity Closest To"): an input dialog wide enough that the window
// manager's title bar shows the whole caption beside its buttons.
#include <QString>

#include <functional>
#include <optional>

class QInputDialog;
class QWidget;

namespace vantor {

// The text typed, or nothing when cancelled. `fill` (tests) answers the shown dialog instead of
// the user and returns whether it was confirmed.
std::optional<QString> AskLine(QWidget* parent, const QString& caption, const QString& prompt,
                               const std::function<bool(QInputDialog&)>& fill = {});

// The width the dialog takes at least for `caption`.
int LinePromptWidth(const QWidget& dialog, const QString& caption);

} // namespace vantor
