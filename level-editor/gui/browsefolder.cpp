/*
 * Asks the user for a folder. Execute offers Directory as the start only when it is an existing
 * folder, then asks either through the given prompts or, without them, through runDialog's own
 * non-native Qt folder dialog. runDialog adds the optional status label and the optional push
 * button or check box below the dialog's grid. It keeps them in step with the highlighted path
 * through currentChanged, and copies the check box state back only when the dialog is accepted.
 * ShortenPath gives the status label's short form of that path.
 */
#include "level-editor/gui/browsefolder.h"

#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <system_error>
#include <vector>

namespace vantor {

namespace {
// Strings go to Qt in the local 8-bit encoding, and chosen paths come back through toLocal8Bit, so
// both directions use the same conversion.
QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
}

TBrowseFolder::TBrowseFolder(plat::UserPrompts* prompts, QObject* owner) : QObject(owner), prompts_(prompts) {}

bool TBrowseFolder::Execute()
{
    // Only an existing folder is offered as the start; the chooser returns real folders only.
    std::error_code ec;
    const std::string start = plat::toSlashes(Directory);
    // An empty start lets the chooser pick its own starting place; the error_code keeps
    // is_directory from throwing on an unreadable path.
    const std::string initial = !start.empty() && std::filesystem::is_directory(start, ec) ? start : std::string();
    std::optional<std::string> chosen;
    if (prompts_) {
        chosen = prompts_->chooseFolder(Title, initial);
    } else {
        chosen = runDialog(initial);
    }
    if (!chosen || chosen->empty())
        return false;
    // With bfFileSysDirsOnly, a choice that is not an existing folder is refused, and Directory
    // keeps its old value.
    if ((Flags & bfFileSysDirsOnly) && !std::filesystem::is_directory(*chosen, ec))
        return false;
    Directory = *chosen;
    return true;
}

std::optional<std::string> TBrowseFolder::runDialog(const std::string& initial)
{
    // The dialog's parent is the owner when that QObject is a widget, and the active window
    // otherwise.
    QWidget* owner = qobject_cast<QWidget*>(QObject::parent());
    if (!owner)
        owner = QApplication::activeWindow();
    QFileDialog dialog(owner, qtext(Title), qtext(initial));
    dialog.setObjectName("TBrowseFolder");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The non-native dialog is needed because the extra controls are added to its layout; when
    // that layout is not a grid they are still created but never placed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());

    QLabel* status = nullptr;
    if (Flags & bfStatusText) {
        status = new QLabel(&dialog);
        status->setObjectName("lbStatus");
        if (grid)
            grid->addWidget(status, grid->rowCount(), 0, 1, -1);
    }
    QAbstractButton* custom = nullptr;
    QCheckBox* check = nullptr;
    if (CustomButtonVisible) {
        if (CustomButtonType == btCheckBox) {
            check = new QCheckBox(qtext(CustomButtonCaption), &dialog);
            check->setChecked(CustomButtonChecked);
            custom = check;
        } else {
            custom = new QPushButton(qtext(CustomButtonCaption), &dialog);
        }
        custom->setObjectName("cbCustom");
        custom->setFixedWidth(CustomButtonWidth > 0 ? CustomButtonWidth : 75);
        custom->setEnabled(CustomButtonEnabled);
        // The lambda captures the stack dialog by reference, which stays valid because clicks only
        // arrive while exec below is running.
        connect(custom, &QAbstractButton::clicked, &dialog, [this, &dialog] {
            if (OnCustomButtonClick)
                OnCustomButtonClick(&dialog);
        });
        if (grid)
            grid->addWidget(custom, grid->rowCount(), 0, 1, -1, Qt::AlignLeft);
    }
    connect(&dialog, &QFileDialog::currentChanged, &dialog, [&, this](const QString& path) {
        std::error_code ec;
        const std::string p = path.toLocal8Bit().toStdString();
        const bool real = std::filesystem::is_directory(p, ec);
        // The label shows the path shortened to 35 characters; with SyncCustomButton the custom
        // control is enabled only while the highlighted entry is an existing folder.
        if (status && ShowPathInStatusArea)
            status->setText(qtext(ShortenPath(p, 35)));
        if (custom && SyncCustomButton)
            custom->setEnabled(real);
        if (OnSelectionChanged)
            OnSelectionChanged(&dialog, p);
    });

    // Centred over the active window, its top a quarter of that window's height down.
    dialog.adjustSize();
    if (QWidget* over = QApplication::activeWindow()) {
        QRect frame = over->frameGeometry();
        dialog.move(frame.left() + (frame.width() - dialog.width()) / 2, frame.top() + frame.height() / 4);
    }
    if (OnInitialized)
        OnInitialized(&dialog);
    plat::fitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The check box state is kept only on accept, so a cancel leaves CustomButtonChecked as it
    // was.
    if (check)
        CustomButtonChecked = check->isChecked();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.front().toLocal8Bit().toStdString();
}

std::string TBrowseFolder::ShortenPath(const std::string& path, std::size_t limit)
{
    // A path within the limit comes back unchanged, with its separators as given.
    if (path.size() <= limit)
        return path;
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    // A path of three parts keeps all of them: only middle parts are ever left out.
    if (parts.size() <= 3)
        return path;
    auto join = [&parts] {
        std::string r;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i)
                r += '/';
            r += parts[i];
        }
        return r;
    };
    // Example with limit 20: "/home/user/games/quake/maps" gives parts "", home, user, games,
    // quake, maps; it first becomes "/.../user/games/quake/maps" (26), then
    // "/.../games/quake/maps" (21), then "/.../quake/maps" (15), which fits.
    parts[1] = "...";
    std::string result = join();
    // Erasing stops at four parts (the first, "...", and the last two), so the result may still be
    // longer than the limit.
    while (result.size() > limit && parts.size() >= 4) {
        parts.erase(parts.begin() + 2);
        result = join();
    }
    return result;
}

} // namespace vantor
