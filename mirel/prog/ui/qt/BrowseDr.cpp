#include "mirel/prog/ui/qt/BrowseDr.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include "platform/qt/qt_prompts.h"

namespace mirel {

TBrowseDirectoryDlg::TBrowseDirectoryDlg(QObject* owner) : QObject(owner) {}

QString TBrowseDirectoryDlg::RootFolder(TRootID id)
{
    auto loc = [](QStandardPaths::StandardLocation l) {
        const QString p = QStandardPaths::writableLocation(l);
        return p.isEmpty() ? QDir::homePath() : p;
    };
    switch (id) {
    case idDesktopDirectory:
        return loc(QStandardPaths::DesktopLocation);
    case idFonts:
        return loc(QStandardPaths::FontsLocation);
    case idPrograms:
    case idStartMenu:
    case idStartup:
        return loc(QStandardPaths::ApplicationsLocation);
    case idTemplates:
        return QDir::homePath() + "/Templates";
    case idDrives:
    case idNetwork:
    case idNetHood:
        return "/";
    default:
        return QDir::homePath();
    }
}

void TBrowseDirectoryDlg::SetSelection(const QString& s)
{
    if (s == selection_)
        return;
    selection_ = s;
    // A trailing separator names the same folder; "\" counts as one too.
    if (selection_.endsWith('\\') || (selection_.endsWith('/') && selection_.size() > 1))
        selection_.chop(1);
    if (dialog_)
        dialog_->setDirectory(QString(selection_).replace('\\', '/'));
}

void TBrowseDirectoryDlg::SetStatusText(const QString& s)
{
    if (s == statusText_)
        return;
    statusText_ = s;
    // Only a chooser opened with a status line shows one.
    if (dialog_ && statusLine_)
        statusLine_->setText(s);
}

void TBrowseDirectoryDlg::SetEnableOKButton(bool on)
{
    if (on == enableOK_)
        return;
    enableOK_ = on;
    if (dialog_)
        applyOK();
}

void TBrowseDirectoryDlg::applyOK()
{
    if (!dialog_)
        return;
    if (auto* box = dialog_->findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                b->setEnabled(enableOK_);
}

bool TBrowseDirectoryDlg::Execute()
{
    QWidget* ownerWindow = qobject_cast<QWidget*>(parent());
    if (!ownerWindow)
        ownerWindow = QApplication::activeWindow();
    QFileDialog dlg(ownerWindow, Title, RootFolder(Root));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true); // the status line and OK control need our own
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setObjectName("BrowseDirectoryDlg");
    dialog_ = &dlg;
    if (!statusText_.isEmpty()) {
        auto* label = new QLabel(statusText_, &dlg);
        label->setObjectName("StatusText");
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        statusLine_ = label;
    }
    connect(&dlg, &QFileDialog::currentChanged, this, [this, &dlg](const QString& p) { DoSelChanged(&dlg, p); });
    connect(&dlg, &QFileDialog::directoryEntered, this, [this, &dlg](const QString& p) { DoSelChanged(&dlg, p); });
    // A folder typed by name is a selection too: one that does not exist reaches the owner as
    // none, so it can grey the button.
    if (auto* nameEdit = dlg.findChild<QLineEdit*>("fileNameEdit"))
        connect(nameEdit, &QLineEdit::textEdited, this, [this, &dlg](const QString& typed) {
            const QString name = QString(typed).replace('\\', '/').trimmed();
            DoSelChanged(&dlg, name.isEmpty() ? dlg.directory().absolutePath()
                                              : dlg.directory().absoluteFilePath(name));
        });
    // The chooser keeps enabling its button as the selection changes: ours wins afterwards.
    QTimer keeper;
    keeper.setInterval(100);
    connect(&keeper, &QTimer::timeout, this, [this] { applyOK(); });
    plat::fitFileDialogColumns(dlg); // before the centring below, which then centres the wider chooser
    QTimer::singleShot(0, &dlg, [this, &dlg, &keeper] {
        DoInitialized(&dlg);
        keeper.start();
    });
    const bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    keeper.stop();
    QString result = ok ? dlg.selectedFiles().first() : QString();
    dialog_ = nullptr;
    statusLine_ = nullptr;
    selection_ = result;
    return ok;
}

void TBrowseDirectoryDlg::DoInitialized(QFileDialog* dlg)
{
    if (Center)
        if (QScreen* s = dlg->screen()) {
            const QRect sg = s->geometry();
            dlg->move((sg.width() - dlg->width()) / 2, (sg.height() - dlg->height()) / 2);
        }
    applyOK();
    if (!selection_.isEmpty()) {
        dlg->setDirectory(QString(selection_).replace('\\', '/'));
        // Preselecting is a change of selection like any other: the owner hears of it.
        DoSelChanged(dlg, dlg->directory().absolutePath());
    }
    if (OnCreate)
        OnCreate(this);
}

void TBrowseDirectoryDlg::DoSelChanged(QFileDialog*, const QString& path)
{
    if (!OnSelChanged)
        return;
    QFileInfo fi(path);
    OnSelChanged(this, fi.isDir() ? fi.absoluteFilePath() : QString());
}

} // namespace mirel
