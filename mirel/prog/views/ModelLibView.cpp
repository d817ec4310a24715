/*
 * A library browser shared by the model and motion libraries, with a folder button, a read-only
 * path, a file tree and a Use button. The root is stored under a registry section and value chosen
 * by each subclass. Showing reads it and rebuilds the tree, while hiding or closing writes it
 * back. RebuildTree scans recursively and labels files from companion .TXT and .BMP files;
 * TreeChange and Use hand the selected file to the subclass's UseFile, and IsLibraryFile decides
 * which files are listed.
 */
#include "mirel/prog/views/ModelLibView.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <climits>
#include <map>
#include <set>

#include "orvik/hub/MDLEdit.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/MotionLibView.h"
#include "orvik/foundation/core/StrUtils.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"

namespace mirel {

namespace fs = std::filesystem;
using namespace orvik;

// Set by the motion viewer's constructor, and cleared by its destructor only while it still points
// at that viewer.
TMotionLibViewer* MotionLibViewer = nullptr;

namespace {
// Holds the FileList index for a file item and -1 for a folder item.
constexpr int DataRole = Qt::UserRole;
} // namespace

TLibraryViewer::TLibraryViewer(QWidget* parent, const char* name, const char* caption, const char* section,
                               const char* value, const char* browseTitle)
    : QWidget(parent), section_(section), value_(value), browseTitle_(browseTitle)
{
    setObjectName(name);
    setWindowTitle(caption);
    resize(141, 408);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    FolderBtn = new QToolButton(this);
    FolderBtn->setToolTip("Select base folder for library");
    FolderBtn->setText("...");
    connect(FolderBtn, &QToolButton::clicked, this, &TLibraryViewer::FolderBtnClick);
    BrowseDirectoryDlg = new TBrowseDirectoryDlg(this);
    BrowseDirectoryDlg->setObjectName("BrowseDirectoryDlg");
    BrowseDirectoryDlg->Title = "Library Root";
    BrowseDirectoryDlg->Options = bfDirectoriesOnly;
    // A status text at opening gives the browser its status line.
    BrowseDirectoryDlg->SetStatusText("Dummy Value");
    BrowseDirectoryDlg->SetEnableOKButton(true);
    BrowseDirectoryDlg->OnSelChanged = [this](QObject*, const QString& newSel) { BrowseDirectoryDlgSelChanged(newSel); };
    NameEdt = new QLineEdit(this);
    NameEdt->setReadOnly(true);
    QFont bold = NameEdt->font();
    bold.setBold(true);
    NameEdt->setFont(bold);
    top->addWidget(FolderBtn);
    top->addWidget(NameEdt, 1);
    layout->addLayout(top);
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    Tree->setIndentation(23);
    Tree->setIconSize(QSize(20, 20));
    connect(Tree, &QTreeWidget::currentItemChanged, this, &TLibraryViewer::TreeChange);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, &TLibraryViewer::Use);
    layout->addWidget(Tree, 1);
    UseBtn = new QToolButton(this);
    UseBtn->setText("Use");
    connect(UseBtn, &QToolButton::clicked, this, &TLibraryViewer::Use);
    layout->addWidget(UseBtn);
    // Also the default ReadSettings falls back on when the registry has no value.
    LibraryPath = ProgramDir();
}

TLibraryViewer::~TLibraryViewer() = default;

void TLibraryViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ReadSettings();
}

void TLibraryViewer::hideEvent(QHideEvent* event)
{
    // A settings store that takes nothing is reported when the program closes (the close
    // handler writes the same values), not on every page switch or again after closing.
    try {
        WriteSettings();
    } catch (const std::exception&) {
    }
    QWidget::hideEvent(event);
}

// Unlike hideEvent, a failed write here is not caught.
void TLibraryViewer::closeEvent(QCloseEvent* event)
{
    WriteSettings();
    QWidget::closeEvent(event);
}

// The tree is rebuilt on every show. SettingsRead is set only afterwards, so WriteSettings stores
// nothing before a read has run.
void TLibraryViewer::ReadSettings()
{
    plat::RegistryKey key(std::string(MirelRegistryKey) + "\\" + section_);
    LibraryPath = key.readString(value_, LibraryPath);
    RebuildTree();
    SettingsRead = true;
}

void TLibraryViewer::WriteSettings()
{
    if (!SettingsRead)
        return;
    plat::RegistryKey key(std::string(MirelRegistryKey) + "\\" + section_);
    // An empty path is stored as the program folder.
    key.writeString(value_, LibraryPath.empty() ? ProgramDir() : LibraryPath);
}

// Leaves out names starting with a dot, and Demos and Help in any case.
bool TLibraryViewer::IsListedFolder(const std::string& name)
{
    return !name.empty() && name[0] != '.' && !plat::sameText(name, "Demos") && !plat::sameText(name, "Help");
}

// An unreadable title file falls back to its base name, which is the library file's base name.
// Otherwise the first line minus a trailing carriage return is used, so an empty file gives an
// empty label.
std::string TLibraryViewer::FileTitle(const std::string& titleFile)
{
    std::string text;
    try {
        text = plat::readTextFile(titleFile);
    } catch (const plat::FileError&) {
        return ExtractFileBaseName(titleFile);
    }
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// An unreadable or undecodable picture gives an empty icon, and the length passed to Qt is capped
// at INT_MAX.
QIcon TLibraryViewer::PictureIcon(const std::string& pictureFile) const
{
    // The bytes come through the shared open (a pipe is refused, not waited on); Qt decodes them.
    QImage image;
    try {
        const auto data = plat::readFile(pictureFile);
        image.loadFromData(data.data(), int(std::min<std::size_t>(data.size(), INT_MAX)));
    } catch (const plat::FileError&) {
        return {};
    }
    if (image.isNull())
        return {};
    // The lower-left pixel's colour is transparent.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1)));
    return QIcon(pixmap);
}

// Tree, file list and selection are cleared first, so an empty path leaves an empty view. The path
// gets forward slashes and one trailing '/', and falls back to the program folder when it is not a
// directory. A scan that throws returns before the path field changes.
void TLibraryViewer::RebuildTree()
{
    Tree->clear();
    FileList.clear();
    SelectedFile.clear();
    if (LibraryPath.empty())
        return;
    LibraryPath = plat::toSlashes(LibraryPath);
    if (LibraryPath.back() != '/')
        LibraryPath += '/';
    std::error_code ec;
    if (!fs::is_directory(LibraryPath, ec))
        LibraryPath = ProgramDir();
    try {
        ScanFolder(LibraryPath, nullptr);
    } catch (const std::exception&) {
        // A file that cannot be read ends the scan; what was found stays.
        return;
    }
    NameEdt->setText(QString::fromStdString(LibraryPath));
    NameEdt->setToolTip(QString::fromStdString(LibraryPath));
}

void TLibraryViewer::ScanFolder(const std::string& folder, QTreeWidgetItem* parent)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Sorting by name gives a tree order that does not depend on directory iteration.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    // Companion pictures and titles are fixed names: found in any case, the exact spelling first.
    std::set<std::string> names;
    std::map<std::string, std::string> byLowerName;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        names.insert(name);
        // emplace keeps the first name in sorted order when two names differ only in case.
        byLowerName.emplace(plat::lowerCase(name), name);
    }
    // Replaces the extension and prefers the exact spelling, then any case. "ogre.mdl" next to
    // "OGRE.bmp" gives folder plus "OGRE.bmp". With neither present the exact name is returned,
    // and the readers fall back.
    auto companion = [&](const std::string& name, const char* ext) {
        const std::string wanted = fs::path(name).replace_extension(ext).string();
        if (names.count(wanted))
            return folder + wanted;
        const auto it = byLowerName.find(plat::lowerCase(wanted));
        return folder + (it != byLowerName.end() ? it->second : wanted);
    };
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec)) {
            if (!IsListedFolder(name))
                continue;
            auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
            node->setText(0, QString::fromStdString(name));
            node->setData(0, DataRole, -1);
            ScanFolder(folder + name + "/", node);
            // A folder with nothing listed under it is removed, so empty branches never show.
            if (node->childCount() == 0)
                delete node;
        } else if (IsLibraryFile(name)) {
            const std::string path = folder + name;
            auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
            node->setIcon(0, PictureIcon(companion(name, ".BMP")));
            node->setText(0, QString::fromStdString(FileTitle(companion(name, ".TXT"))));
            // Indices follow the depth-first order in which files are found.
            node->setData(0, DataRole, int(FileList.size()));
            FileList.push_back(path);
        }
    }
}

// Folder items always have children and leave the selection empty; leaf data outside FileList does
// the same.
void TLibraryViewer::TreeChange()
{
    SelectedFile.clear();
    QTreeWidgetItem* node = Tree->currentItem();
    if (!node || node->childCount() > 0)
        return;
    const int index = node->data(0, DataRole).toInt();
    if (index >= 0 && index < int(FileList.size()))
        SelectedFile = FileList[std::size_t(index)];
}

void TLibraryViewer::Use()
{
    if (!SelectedFile.empty())
        UseFile(SelectedFile);
}

void TLibraryViewer::FolderBtnClick()
{
    BrowseDirectoryDlg->Title = QString::fromStdString(browseTitle_);
    BrowseDirectoryDlg->SetSelection(QString::fromStdString(LibraryPath));
    if (!BrowseDirectoryDlg->Execute())
        return;
    LibraryPath = BrowseDirectoryDlg->Selection().toStdString();
    // Trailing slashes are trimmed down to at least one character; RebuildTree puts one back.
    while (LibraryPath.size() > 1 && LibraryPath.back() == '/')
        LibraryPath.pop_back();
    RebuildTree();
}

void TLibraryViewer::BrowseDirectoryDlgSelChanged(const QString& newSel)
{
    BrowseDirectoryDlg->SetStatusText(newSel);
    // An entry that is no folder reports an empty path, which must not count as the
    // current folder.
    BrowseDirectoryDlg->SetEnableOKButton(!newSel.isEmpty() && QFileInfo(newSel).isDir());
}

TModelLibViewer::TModelLibViewer(QWidget* parent)
    : TLibraryViewer(parent, "ModelLibViewer", "Model Library", "Model Library", "ModelLibraryPath",
                     "Object Library Root")
{
    FolderBtn->setObjectName("SpeedButton1");
    NameEdt->setObjectName("MdlNameEdt");
    Tree->setObjectName("ModelTree");
    UseBtn->setObjectName("SpeedButton2");
    UseBtn->setToolTip("Insert a model into the current model");
}

// Rebuilds the masks on each call from the mesh filer's import filter. Bars become commas, items
// split on comma, space or semicolon outside double quotes, and only items starting with '*' are
// kept, beside "*.mdl". "3D (*.3ds)|*.3ds" gives only "*.3ds", since "(*.3ds)" starts with '('. A
// file matches when "*" plus its extension equals a mask in any case.
bool TModelLibViewer::IsLibraryFile(const std::string& name) const
{
    std::string filter = TMeshFiler::Instance().ImportFilter();
    std::replace(filter.begin(), filter.end(), '|', ',');
    std::vector<std::string> masks{"*.mdl"};
    std::string item;
    bool quoted = false;
    // The trailing comma flushes the last item.
    for (char c : filter + ",") {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == ' ' || c == ';')) {
            if (!item.empty() && item[0] == '*')
                masks.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    const std::string ext = plat::extractFileExt(name);
    if (ext.empty())
        return false;
    return std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return plat::sameText(m, "*" + ext); });
}

void TModelLibViewer::UseFile(const std::string& file) { MDLEditor().MergeFile(file); }

// Registers itself as MotionLibViewer, replacing any earlier viewer.
TMotionLibViewer::TMotionLibViewer(QWidget* parent)
    : TLibraryViewer(parent, "MotionLibViewer", "Motion Library", "Motion Library", "MotionLibraryPath",
                     "Track Library Root")
{
    FolderBtn->setObjectName("SpeedButton3");
    NameEdt->setObjectName("MotionNameEdt");
    Tree->setObjectName("TrackTree");
    UseBtn->setObjectName("SpeedButton4");
    UseBtn->setToolTip("Insert an motion into the model");
    MotionLibViewer = this;
}

TMotionLibViewer::~TMotionLibViewer()
{
    if (MotionLibViewer == this)
        MotionLibViewer = nullptr;
}

// Only .jtr files are listed, in any case.
bool TMotionLibViewer::IsLibraryFile(const std::string& name) const
{
    return plat::sameText(plat::extractFileExt(name), ".jtr");
}

void TMotionLibViewer::UseFile(const std::string& file) { MDLEditor().ImportTracks(file); }

} // namespace mirel
