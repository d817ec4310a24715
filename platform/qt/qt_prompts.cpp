/*
 * Implements the UserPrompts interface with Qt message boxes and file choosers. Windows-style
 * filter strings are converted to Qt's form first. Every chooser goes through runFileDialog. For a
 * save chooser it keeps the proposed name's extension in step with the chosen filter. For Qt's own
 * chooser it widens the detail columns once the chooser is shown. Strings cross between
 * std::string and QString in the local 8-bit encoding both ways, and a cancelled or empty choice
 * becomes std::nullopt.
 */
#include "platform/qt/qt_prompts.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

namespace plat {

// Decodes with the local 8-bit encoding, the same one the choosers use with toLocal8Bit when they
// return paths.
static QString q(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

QString qtFileFilter(const std::string& windowsFilter)
{
    QStringList parts = q(windowsFilter).split('|');
    QStringList out;
    // Fields come in caption/pattern pairs, and a trailing caption without patterns is skipped.
    // Example: "Models|*.mdo;*.*" gives "Models (*.mdo *.MDO *)", because the case forms of "*"
    // are all equal and are added once.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Native dialogs may match case-sensitively: offer each pattern in both cases.
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            // "*.*" becomes "*" so names without a dot are listed too.
            QString pattern = p.trimmed() == "*.*" ? QString("*") : p.trimmed();
            for (const QString& v : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(v))
                    patterns << v;
        }
        // A caption that already shows its patterns ("Models (*.mdo)") shows them once.
        QString caption = parts[i].trimmed();
        // Matches a final parenthesised group that holds a '*' and nothing nested, with the spaces
        // before it. "Models (*.mdo)" thus becomes "Models" before the full pattern list is
        // appended.
        static const QRegularExpression shown(R"(\s*\([^()]*\*[^()]*\)$)");
        caption.remove(shown);
        out << caption + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

PromptAnswer QtPrompts::ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                            PromptIcon icon)
{
    QMessageBox box(parent_);
    box.setWindowTitle(q(caption));
    box.setText(q(text));
    switch (icon) {
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::None: break;
    }
    switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case PromptButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Cancel and any other result land in the default case. A Yes/No box offers no Cancel, so it
    // answers No there.
    switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
}

// Qt's own chooser sizes its Size and Date Modified columns for short sample texts and opens at
// its size hint: this locale's sizes and dates were cut off. Widen those columns for the longest
// texts the file list writes, and the chooser to show them, within the screen. A native chooser
// has no such view and sizes itself.
void fitFileDialogColumns(QFileDialog& dlg)
{
    // Only Qt's own chooser has this view; when it is not found the dialog is left as it is.
    auto* tree = dlg.findChild<QTreeView*>("treeView");
    if (!tree)
        return;
    QHeaderView* header = tree->header();
    const QFontMetrics metrics(tree->font());
    const int padding = 4 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 8;
    const QLocale locale = QLocale::system();
    // Samples are indexed by header column: 1 is the size and 3 the date. Columns 0 and 2 stay
    // empty and keep their width.
    const QString samples[] = {
        QString(), locale.formattedDataSize(qint64(1023.9 * 1024 * 1024)), QString(),
        locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat)};
    // Columns are only widened, never narrowed: each takes the larger of its current width and its
    // sample's width plus padding.
    for (int i = 1; i < header->count() && i < 4; ++i)
        if (!samples[i].isEmpty())
            header->resizeSection(i, std::max(header->sectionSize(i), metrics.horizontalAdvance(samples[i]) + padding));
    // The view has its width once the chooser shows.
    QTimer::singleShot(0, &dlg, [&dlg, tree] {
        const QHeaderView* header = tree->header();
        int columns = 0;
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i))
                columns += header->sectionSize(i);
        // How far the visible columns plus a vertical scroll bar overrun the viewport. For
        // example, columns of 700 plus a bar of 15 against a 600-pixel viewport leave 115 to add.
        const int missing = columns + tree->verticalScrollBar()->sizeHint().width() - tree->viewport()->width();
        if (missing <= 0)
            return;
        const int before = dlg.width();
        int width = before + missing;
        QScreen* screen = dlg.screen();
        if (screen)
            width = std::min(width, screen->availableGeometry().width() * 9 / 10);
        if (width <= before)
            return;
        // Grown to both sides within the screen; the top stays where the window manager put it,
        // so the title bar stays on the screen.
        const int frameExtra = dlg.frameGeometry().width() - before;
        dlg.resize(width, dlg.height());
        // Half the growth goes to the left, so the chooser grows about its centre. Then left is
        // clamped between the screen's left edge and the last position where the framed width
        // still fits.
        int left = dlg.pos().x() - (width - before) / 2;
        if (screen) {
            const QRect avail = screen->availableGeometry();
            left = std::max(avail.left(), std::min(left, avail.right() + 1 - width - frameExtra));
        }
        dlg.move(left, dlg.pos().y());
    });
}

// The extension of a chooser filter's first pattern ("Models (*.mdo *.MDO)" gives "mdo"), or
// empty for "*" and the like.
static QString filterExtension(const QString& filter)
{
    // Captures what follows the first "(*." up to a space, wildcard, dot or parenthesis. "(*.mdo
    // *.MDO)" gives "mdo", while "(*)" and "(*.*)" give no match.
    static const QRegularExpression pattern(R"(\(\s*\*\.([^\s*?.()]+))");
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// A save chooser opens on the filter of the proposed name's extension, and the proposed name
// follows the filter chosen: the *.mdo filter never shows a name ending in ".md2".
static void followFilterWithName(QFileDialog& dlg, const QString& proposed)
{
    const QString ext = QFileInfo(proposed).suffix().toLower();
    // Selects the first filter whose first extension equals the proposed name's, in lower case. A
    // name without an extension selects none.
    for (const QString& f : dlg.nameFilters())
        if (!ext.isEmpty() && filterExtension(f) == ext) {
            dlg.selectNameFilter(f);
            break;
        }
    // The connection belongs to the dialog, so the handler lives only as long as dlg.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, proposed](const QString& filter) {
        const QString wanted = filterExtension(filter);
        if (wanted.isEmpty())
            return;
        // When the name field is found its text is rewritten. Otherwise the proposed name is
        // adjusted and set with selectFile.
        auto* edit = dlg.findChild<QLineEdit*>("fileNameEdit");
        QString name = edit ? edit->text() : QFileInfo(proposed).fileName();
        if (name.isEmpty())
            return;
        const QFileInfo info(name);
        if (info.suffix().toLower() == wanted)
            return;
        // Replaces the last suffix: "a.md2" under a *.mdo filter becomes "a.mdo", and "a" without
        // a suffix also becomes "a.mdo".
        name = (info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1)) + "." + wanted;
        if (edit)
            edit->setText(name);
        else
            dlg.selectFile(name);
    });
}

// Runs one modal chooser and returns its selected paths, or an empty list when it is cancelled.
// The filter following and the column fitting are set up before exec() because exec() blocks until
// the chooser closes.
static QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                 QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    QFileDialog dlg(parent, caption, start, filter);
    dlg.setAcceptMode(accept);
    dlg.setFileMode(mode);
    // ShowDirsOnly hides files, so a folder chooser lists folders only.
    if (mode == QFileDialog::Directory)
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (accept == QFileDialog::AcceptSave)
        followFilterWithName(dlg, start);
    fitFileDialogColumns(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

std::optional<std::string> QtPrompts::chooseOpenFile(const std::string& caption, const std::string& filter,
                                                     const std::string& initialDir)
{
    const QStringList chosen = runFileDialog(parent_, q(caption), q(initialDir), qtFileFilter(filter),
                                             QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    // An empty first entry counts as no choice.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first().toLocal8Bit().toStdString();
}

std::optional<std::vector<std::string>> QtPrompts::chooseOpenFiles(const std::string& caption, const std::string& filter,
                                                                   const std::string& initialDir)
{
    const QStringList chosen = runFileDialog(parent_, q(caption), q(initialDir), qtFileFilter(filter),
                                             QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
    if (chosen.isEmpty())
        return std::nullopt;
    std::vector<std::string> files;
    for (const QString& f : chosen)
        files.push_back(f.toLocal8Bit().toStdString());
    return files;
}

std::optional<std::string> QtPrompts::chooseSaveFile(const std::string& caption, const std::string& filter,
                                                     const std::string& initialDir, const std::string& defaultName)
{
    QString start = q(initialDir);
    // Appending the name makes the chooser open in the folder with the name filled in; without a
    // folder the bare name is used.
    if (!defaultName.empty())
        start = start.isEmpty() ? q(defaultName) : start + "/" + q(defaultName);
    const QStringList chosen =
        runFileDialog(parent_, q(caption), start, qtFileFilter(filter), QFileDialog::AcceptSave, QFileDialog::AnyFile);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first().toLocal8Bit().toStdString();
}

std::optional<std::string> QtPrompts::chooseFolder(const std::string& caption, const std::string& initialDir)
{
    const QStringList chosen =
        runFileDialog(parent_, q(caption), q(initialDir), QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first().toLocal8Bit().toStdString();
}

void QtPrompts::beep() { QApplication::beep(); }

} // namespace plat
