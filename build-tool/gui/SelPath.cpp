/*
 * A dialog for choosing the output folder for compiled maps: a volume picker, a folder tree over a
 * QFileSystemModel, and labels showing the chosen path and the game name taken from it. There are
 * two ways in. SetFolder runs on show and when a volume is chosen; FolderPicked runs when the user
 * changes the current folder in the tree. Both store folder_, update the path label and work out
 * the game name again. keepInView_ says whether the tree follows folder_ while background loading
 * moves rows, and showing_ keeps ShowFolderInList's own selection from being taken for a user
 * pick. OK writes the folder into the shared build values only when a game name was found.
 */
#include "build-tool/gui/SelPath.h"

#include "build-tool/TolvTools.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>

namespace tolvh2 {

Tfrm_SelectPath::Tfrm_SelectPath(TBuildValues& values, QWidget* parent)
    : QDialog(parent), values_(values), ownPrompts_(this)
{
    setObjectName("frm_SelectPath");
    setWindowTitle("Select Path for game maps");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // No drives here: the picker offers the mounted volumes (disks, network and memory ones).
    RzDriveComboBox1 = new QComboBox(this);
    RzDriveComboBox1->setObjectName("RzDriveComboBox1");
    RzDriveComboBox1->setToolTip("Select drive where game is loaded");
    QStringList roots;
    // Only valid, ready volumes are offered. The root is added as well, and then duplicates are
    // removed and the list is sorted.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            roots << v.rootPath();
    roots << QDir::rootPath();
    roots.removeDuplicates();
    roots.sort();
    RzDriveComboBox1->addItems(roots);

    fsModel_ = new QFileSystemModel(this);
    // Only folders are listed, and "." and ".." are hidden.
    fsModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    fsModel_->setRootPath("/");
    RzDirectoryListBox1 = new QTreeView(this);
    RzDirectoryListBox1->setObjectName("RzDirectoryListBox1");
    RzDirectoryListBox1->setToolTip("Select MAP path for game");
    RzDirectoryListBox1->setModel(fsModel_);
    // Only the name column stays visible.
    for (int c = 1; c < fsModel_->columnCount(); ++c)
        RzDirectoryListBox1->hideColumn(c);
    RzDirectoryListBox1->header()->hide();
    RzDirectoryListBox1->setMinimumSize(320, 240);

    QFont bold = font();
    bold.setBold(true);
    Label1 = new QLabel("Path for Game Maps", this);
    Label1->setObjectName("Label1");
    Label1->setFont(bold);
    lbl_MapPath = new QLabel(this);
    lbl_MapPath->setObjectName("lbl_MapPath");
    lbl_MapPath->setWordWrap(true);
    lbl_MapPath->setFixedWidth(240);
    Label2 = new QLabel("GAME Name", this);
    Label2->setObjectName("Label2");
    Label2->setFont(bold);
    lbl_GameName = new QLabel(this);
    lbl_GameName->setObjectName("lbl_GameName");

    btn_OK = new QPushButton("&OK", this);
    btn_OK->setObjectName("btn_OK");
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton("&Cancel", this);
    btn_Cancel->setObjectName("btn_Cancel");
    btn_Help = new QPushButton("&Help", this);
    btn_Help->setObjectName("btn_Help");

    auto* grid = new QGridLayout(this);
    grid->addWidget(RzDriveComboBox1, 0, 0);
    grid->addWidget(RzDirectoryListBox1, 1, 0, 5, 1);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(lbl_MapPath, 1, 1);
    grid->addWidget(Label2, 2, 1);
    grid->addWidget(lbl_GameName, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    buttons->addWidget(btn_Help);
    grid->addLayout(buttons, 5, 1, Qt::AlignBottom);

    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_SelectPath::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Help, &QPushButton::clicked, this, &Tfrm_SelectPath::btn_HelpClick);
    connect(RzDirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                // showing_ screens out the current-index changes that ShowFolderInList makes
                // itself.
                if (index.isValid() && !showing_)
                    FolderPicked(fsModel_->filePath(index));
            });
    // The folders are read and sorted in the background: folders above the chosen one that
    // arrive after the choice move it down, so it is brought into view again.
    auto above = [this](const QModelIndex& parent) {
        const QString path = fsModel_->filePath(parent);
        // True when the changed folder is an ancestor of folder_. The appended slash keeps
        // "/home/a" from matching the folder "/home/ab".
        return !path.isEmpty() && folder_.startsWith(path.endsWith('/') ? path : path + '/');
    };
    // Deferred to the event loop, so the model finishes its change before the index is looked up.
    auto again = [this] { QTimer::singleShot(0, this, &Tfrm_SelectPath::ShowFolderInList); };
    connect(fsModel_, &QAbstractItemModel::rowsInserted, this, [above, again](const QModelIndex& parent) {
        if (above(parent))
            again();
    });
    connect(fsModel_, &QAbstractItemModel::layoutChanged, this, again);
    connect(fsModel_, &QFileSystemModel::directoryLoaded, this, again);
    // Choosing a volume jumps to its root folder.
    connect(RzDriveComboBox1, &QComboBox::activated, this,
            [this](int i) { SetFolder(RzDriveComboBox1->itemText(i)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &Tfrm_SelectPath::btn_HelpClick);
}

void Tfrm_SelectPath::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void Tfrm_SelectPath::FormActivate()
{
    // An empty stored output folder starts from the home folder.
    QString start = QString::fromLocal8Bit(values_.outputDir.c_str());
    // A folder that does not exist yet shows its nearest existing parent.
    QDir dir(start.isEmpty() ? QDir::homePath() : start);
    // The loop stops at an existing folder, at the root, or when cdUp fails.
    while (!dir.exists() && !dir.isRoot() && dir.cdUp()) {
    }
    // An existing start folder is kept as written; otherwise the folder reached by climbing is
    // used.
    QString folder = start.isEmpty() || !QDir(start).exists() ? dir.absolutePath() : start;
    // The volume holding the folder is selected when it is in the list.
    int volume = RzDriveComboBox1->findText(QStorageInfo(folder).rootPath());
    if (volume >= 0)
        RzDriveComboBox1->setCurrentIndex(volume);
    SetFolder(folder);
}

void Tfrm_SelectPath::SetFolder(const QString& folder)
{
    // This is set before the early return, so calling SetFolder again with the same folder still
    // turns following back on after a user pick.
    keepInView_ = true;
    // The same folder with the label already filled needs no update; an empty label means the
    // dialog is showing for the first time.
    if (folder == folder_ && !lbl_MapPath->text().isEmpty())
        return;
    folder_ = folder;
    ShowFolderInList();
    lbl_MapPath->setText(folder_);
    RzDirectoryListBox1Change();
}

void Tfrm_SelectPath::FolderPicked(const QString& folder)
{
    // Scrolling now would move another folder under the pointer while the button is still
    // down, and the list would highlight that one.
    keepInView_ = false;
    // Picking the folder that is already chosen changes nothing.
    if (folder == folder_)
        return;
    folder_ = folder;
    lbl_MapPath->setText(folder_);
    RzDirectoryListBox1Change();
}

void Tfrm_SelectPath::ShowFolderInList()
{
    if (!keepInView_)
        return;
    QModelIndex index = fsModel_->index(folder_);
    // A path the model gives no valid index for leaves the list unchanged; the load signals
    // connected in the constructor call this again.
    if (!index.isValid())
        return;
    showing_ = true;
    // The index is set only when it differs, so no redundant current-index change is signalled.
    if (RzDirectoryListBox1->currentIndex() != index)
        RzDirectoryListBox1->setCurrentIndex(index);
    showing_ = false;
    // Opens the folders above it and brings it into view.
    RzDirectoryListBox1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void Tfrm_SelectPath::RzDirectoryListBox1Change()
{
    std::string name;
    // validPath_ decides what OK does; the label gets either the game name or the invalid-path
    // text.
    validPath_ = GameDirFromOutputPath(folder_.toLocal8Bit().toStdString(), name);
    lbl_GameName->setText(QString::fromLocal8Bit(name.c_str()));
}

void Tfrm_SelectPath::btn_OKClick()
{
    if (validPath_) {
        // Only a folder that passed GameDirFromOutputPath is stored.
        values_.outputDir = folder_.toLocal8Bit().toStdString();
        accept();
        return;
    }
    Prompts().beep();
    Prompts().message(kAppTitle,
                      "Invalid Game Map Path.\rYou must select a directory named MAPS.\rThis must be under a \"game\" "
                      "directory which is\ritself a sub-directory of your Hexen2 game path.",
                      plat::PromptIcon::Warning);
}

// Opens help topic 23; F1 calls this too.
void Tfrm_SelectPath::btn_HelpClick() { ShowHelp(Prompts(), 23); }

} // namespace tolvh2
