/*
 * Main window of a texture tool that loads WAL textures, imports BMP files or clipboard pictures
 * into them, adjusts lightness, edits their properties and passes them to an archive window. The
 * constructor builds the menus and controls; a WalToolClient child forwards its painting and
 * resizing to the dialog, which draws a tiled background and a cached image of the texture's four
 * levels. Each change to texture_ ends in textureChanged, which updates the buttons and the
 * palette notice and rebuilds cache_. OnInitDialog must run after construction: it loads the
 * palette and the link menu, then opens the command-line file. Files sent by another running copy
 * queue in handOverList_ and are opened one at a time, and only when no other modal window is
 * open.
 */
#include "wal-pak-tool/gui/walmain.h"

#include "wal-pak-tool/gui/aboutdlg.h"
#include "wal-pak-tool/core/bitmap.h"
#include "wal-pak-tool/gui/dibbitmap.h"
#include "wal-pak-tool/gui/pakview.h"
#include "wal-pak-tool/gui/palettewnd.h"
#include "wal-pak-tool/core/startup.h"
#include "wal-pak-tool/gui/texprops.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_prompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace pemrose {

namespace {
// Both conversions use the local 8-bit encoding, the same one used for the paths and texts held as
// std::string throughout this file.
QString qs(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }
std::string ss(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Adds the extension only when the path has none: with "wal", "tex" becomes "tex.wal", while
// "tex.bmp" keeps its own extension.
std::string withDefaultExt(std::string path, const char* ext)
{
    if (plat::extractFileExt(path).empty())
        path += std::string(".") + ext;
    return path;
}

// Cuts as many characters from the end of the file name as the extension reported by
// extractFileExt has, so the result has no folder and no extension.
std::string baseNameOf(const std::string& path)
{
    std::string name = plat::extractFileName(path);
    std::string ext = plat::extractFileExt(name);
    return name.substr(0, name.size() - ext.size());
}
} // namespace

// The dialog's client area: tiled background, the texture view and the controls.
class WalToolClient : public QWidget {
public:
    // The dialog is the parent and so outlives this child, which keeps dlg_ valid for every event.
    explicit WalToolClient(CWalToolDlg* dlg) : QWidget(dlg), dlg_(dlg) { setObjectName("client"); }

protected:
    // The dialog does the drawing because the controls' geometry, the cache and the palette it
    // needs are all held by the dialog.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        dlg_->paintClient(p);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // The base handler runs first so that width() and height() already hold the new size when
        // layoutControls reads them.
        dlg_->layoutControls();
    }

private:
    CWalToolDlg* dlg_;
};

CWalToolDlg::CWalToolDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CWalToolDlg");
    setWindowTitle("Pemrose");
    setWindowIcon(CDibBitmap::programIcon());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // The dialog owns a default prompt object; setPrompts can point prompts_ at another one and
    // later return to this one.
    ownPrompts_ = std::make_unique<plat::QtPrompts>(this);
    prompts_ = ownPrompts_.get();
    // The modal run and the Shift-key test are members that callers can replace; the properties
    // and about dialogs run through runDialog, while the splash calls exec directly.
    runDialog = [](QDialog& d) { return d.exec(); };
    shiftHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    // Menu objects, actions and controls are named with numbers so that action(id) can find them
    // again with findChild.
    bar->setObjectName("129");
    layout->setMenuBar(bar);
    client_ = new WalToolClient(this);
    layout->addWidget(client_);
    // Runs after client_ is created, because buildControls gives every control client_ as its
    // parent.
    buildMenu(bar);
    buildControls();
    resize(660, 560);
}

CWalToolDlg::~CWalToolDlg() = default;

void CWalToolDlg::setPrompts(plat::UserPrompts* prompts)
{
    prompts_ = prompts ? prompts : ownPrompts_.get();
}

QAction* CWalToolDlg::action(int id) const
{
    // Returns null when no child has that name; the numbers are the ones assigned in buildMenu and
    // BuildInternetMenu.
    return findChild<QAction*>(QString::number(id));
}

void CWalToolDlg::buildMenu(QMenuBar* bar)
{
    // An action that has a shortcut is also added to the dialog, so that with WindowShortcut
    // context its key works anywhere in this window.
    auto add = [this](QMenu* menu, const QString& text, int id, void (CWalToolDlg::*slot)(),
                      const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::number(id));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = bar->addMenu("&File");
    add(file, "Open...", 57601, &CWalToolDlg::OnFileOpen);
    add(file, "Open Submip", 32779, &CWalToolDlg::OnOpenSubmip);
    add(file, "Save Wal...", 32781, &CWalToolDlg::OnSaveWal);
    internetMenu_ = file->addMenu("Internet");
    internetMenu_->setObjectName("Internet");
    // Only a placeholder: BuildInternetMenu clears this submenu and fills it from internet.ini.
    QAction* placeholder = internetMenu_->addAction("PlaceHolder");
    placeholder->setObjectName("3000");
    file->addSeparator();
    add(file, "E&xit", 32780, &CWalToolDlg::OnExit);

    QMenu* edit = bar->addMenu("Edit");
    add(edit, "Paste Submip", 32788, &CWalToolDlg::OnPasteSubmip, QKeySequence("Ctrl+Shift+V"));

    QMenu* pak = bar->addMenu("Pak");
    add(pak, "New", 32785, &CWalToolDlg::OnPakNew);
    add(pak, "Open", 32782, &CWalToolDlg::OnPakOpen);
    add(pak, "Save...", 32783, &CWalToolDlg::OnPakSave);

    QMenu* view = bar->addMenu("&View");
    // These check marks mirror whether the palette and archive windows are visible; OnPalette,
    // OnPakView and the windows' own hide callbacks keep them in step.
    add(view, "&Palette", 32773, &CWalToolDlg::OnPalette)->setCheckable(true);
    add(view, "Pak&View", 32774, &CWalToolDlg::OnPakView)->setCheckable(true);

    QMenu* help = bar->addMenu("Help");
    add(help, "Help F1", 57670, &CWalToolDlg::OnHelp, QKeySequence(Qt::Key_F1));
    add(help, "About...", 32778, &CWalToolDlg::OnAbout);
}

void CWalToolDlg::buildControls()
{
    QWidget* c = client_;
    auto button = [c](const QString& text, int id) {
        auto* b = new QPushButton(text, c);
        b->setObjectName(QString::number(id));
        // No button is auto-default, so Enter presses none of them; together with the empty
        // accept() below, Enter never ends the main dialog.
        b->setAutoDefault(false);
        return b;
    };
    properties_ = button("Properties...", 1009);
    properties_->setGeometry(8, 8, 130, 26);
    // Disabled until textureChanged finds a texture; Add To Pak also needs the texture to have a
    // name.
    properties_->setEnabled(false);
    connect(properties_, &QPushButton::clicked, this, &CWalToolDlg::OnProperties);
    addToPak_ = button("&Add To Pak", 1015);
    addToPak_->setGeometry(8, 40, 130, 26);
    addToPak_->setEnabled(false);
    connect(addToPak_, &QPushButton::clicked, this, &CWalToolDlg::OnAddToPak);

    zoomLabel_ = new QLabel("Zoom:", c);
    zoomLabel_->setGeometry(8, 76, 60, 22);
    zoom_ = new QSpinBox(c);
    zoom_->setObjectName("1003");
    // zoom() clamps to at least 1 as well, so DrawTexture never scales by zero.
    zoom_->setRange(1, 10);
    zoom_->setValue(1);
    zoom_->setGeometry(78, 76, 60, 22);
    connect(zoom_, &QSpinBox::valueChanged, this, &CWalToolDlg::OnZoomChange);

    lightLabel_ = new QLabel("Lightness:", c);
    lightLabel_->setGeometry(8, 104, 70, 22);
    lightness_ = new QSpinBox(c);
    lightness_->setObjectName("1019");
    // The lightness value is read only through readControls, when Apply is pressed or a picture is
    // imported.
    lightness_->setRange(-255, 255);
    lightness_->setValue(0);
    lightness_->setGeometry(78, 104, 60, 22);
    apply_ = button("Apply", 1024);
    apply_->setGeometry(8, 132, 130, 26);
    connect(apply_, &QPushButton::clicked, this, &CWalToolDlg::OnApplyLightness);

    auto* group = new QGroupBox("Load Options", c);
    group->setGeometry(8, 168, 130, 84);
    options_ = group;
    noDither_ = new QCheckBox("NoDither", group);
    noDither_->setObjectName("1027");
    noDither_->setGeometry(8, 24, 114, 22);
    mode_box_ = new QComboBox(group);
    mode_box_->setObjectName("1032");
    mode_box_->addItems({"All Colors", "Brites & Black", "No Brites", "Only Brites"});
    mode_box_->setGeometry(8, 50, 114, 24);
    // The combo's index order matches PaletteMode; OnPaletteModeChange clamps the index into 0..3.
    connect(mode_box_, &QComboBox::currentIndexChanged, this, &CWalToolDlg::OnPaletteModeChange);

    frame_ = new QFrame(c);
    frame_->setObjectName("1001");
    view_ = new QFrame(c);
    view_->setObjectName("1017");
    // view_ only marks the rectangle the texture is drawn in; the drawing is done on client_, so
    // mouse events go through.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);

    status_ = new QLabel("Status", c);
    status_->setObjectName("1028");
    status_->setAutoFillBackground(true);
    status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // Over the texture view while there is no palette to draw a texture with.
    noPalette_ = new QLabel(c);
    noPalette_->setObjectName("NoPalette");
    noPalette_->setAlignment(Qt::AlignCenter);
    noPalette_->setWordWrap(true);
    noPalette_->setAutoFillBackground(true);
    noPalette_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    noPalette_->hide();

    // Never shown: it is used only as a queue of command lines handed over by other copies of the
    // program.
    handOverList_ = new QListWidget(c);
    handOverList_->setObjectName("1037");
    handOverList_->hide();
}

void CWalToolDlg::layoutControls()
{
    // The status line keeps its left edge and height and ends 5 pixels short of the right edge.
    int w = client_->width(), h = client_->height();
    // Example for a 600 x 500 client: status at (8, 472) sized 587 x 22, frame at (146, 8) sized
    // 446 x 456, view inset 4 pixels to (150, 12) 438 x 448, notice inset 2 more to (152, 14) 434
    // x 444.
    status_->setGeometry(8, h - 28, std::max(10, w - 5 - 8), 22);
    frame_->setGeometry(146, 8, std::max(10, w - 154), std::max(10, h - 44));
    view_->setGeometry(frame_->geometry().adjusted(4, 4, -4, -4));
    noPalette_->setGeometry(view_->geometry().adjusted(2, 2, -2, -2));
}

int CWalToolDlg::zoom() const
{
    return std::max(1, zoom_->value());
}

MipSettings CWalToolDlg::readControls() const
{
    // The palette mode is not part of these settings; it is kept in mode_.
    return MipSettings{lightness_->value(), noDither_->isChecked()};
}

void CWalToolDlg::showError(const std::string& text)
{
    prompts_->message("Pemrose", text, plat::PromptIcon::Warning);
}

void CWalToolDlg::SetStatusText(const std::string& text)
{
    // Empty text means "show the default": either a summary such as "Texture loaded: wall
    // (64,64)", or nothing when there is no texture.
    if (!text.empty())
        status_->setText(qs(text));
    else if (texture_)
        status_->setText(qs(formatText("Texture loaded: %s (%d,%d)", texture_->name().c_str(), int(texture_->width()),
                                       int(texture_->height()))));
    else
        status_->setText(QString());
}

QString CWalToolDlg::statusText() const
{
    return status_->text();
}

void CWalToolDlg::OnInitDialog()
{
    // The palette is loaded before any file is opened, so that a texture given on the command line
    // is drawn with it.
    lightness_->setValue(0);
    zoom_->setValue(1);
    LoadColormap();
    BuildInternetMenu();
    // The splash shows only when splashTime_ is positive; the about box opened from the menu
    // passes 0.
    if (splashTime_ > 0) {
        CAboutDlg splash(this, splashTime_);
        splash.exec();
    }
    if (!commandLine_.empty())
        openFromCommandLine(commandLine_);
}

void CWalToolDlg::openFromCommandLine(const std::string& commandLine)
{
    // WAL and PAK are tested independently; a path that passes neither test is ignored.
    std::string path = pathFromCommandLine(commandLine);
    if (isWalPath(path))
        LoadWal(path);
    if (isPakPath(path))
        LoadPak(path);
}

void CWalToolDlg::LoadColormap()
{
    SetStatusText("Loading colormap");
    // mode_ is set directly as well, because setCurrentIndex emits no change signal when the index
    // is already 0.
    mode_box_->setCurrentIndex(0);
    mode_ = PaletteMode::AllColors;
    const std::filesystem::path folder = plat::programDir();
    try {
        // On failure colormap_ stays unloaded, so DrawTexture draws nothing and the no-palette
        // notice covers the view.
        colormap_.load(plat::fixedFileIn(folder, ColorMap::kFileName));
    } catch (const std::exception& e) {
        SetStatusText("Error opening file: colormap.pal");
        // The status line is soon overwritten: a first start must say it where it is seen.
        showError(std::string("The palette file \"colormap.pal\" could not be read from the program's folder ") +
                  folder.string() + ":\n" + e.what() +
                  "\n\nThe file holds the Quake II palette: 768 colour bytes (red, green and blue for each of the "
                  "256 colours), then 256 flag bytes (non-zero marks a bright colour). Without it textures "
                  "cannot be shown nor their colours matched. Put the file beside the program and start "
                  "Pemrose again.");
        updatePaletteNotice();
        return;
    }
    // These two messages only report progress; the matching work happens inside the colormap load.
    SetStatusText("Creating palette transform matrix");
    SetStatusText("Initializing palette display");
    // The cached image holds colours taken from the palette, so it has to be rebuilt with the new
    // one.
    dropCache();
    update();
    updatePaletteNotice();
    SetStatusText("");
}

void CWalToolDlg::updatePaletteNotice()
{
    noPalette_->setText(qs("No palette loaded: \"colormap.pal\" could not be read from " + plat::programDir().string() +
                           ".\nThe texture cannot be shown."));
    // The notice covers the view only while a texture exists and no palette is loaded; with no
    // texture the view is simply empty.
    noPalette_->setVisible(texture_ && !colormap_.loaded());
}

void CWalToolDlg::OnPaletteModeChange(int index)
{
    // Clamping maps an out-of-range index, such as -1 from a combo with no selection, to 0, which
    // is All Colors.
    mode_ = PaletteMode(std::clamp(index, 0, 3));
}

void CWalToolDlg::BuildInternetMenu()
{
    // Clearing removes the placeholder and any earlier links, so calling this again rebuilds the
    // menu from scratch.
    internetMenu_->clear();
    links_ = readLinks(plat::fixedFileIn(plat::programDir(), "internet.ini"));
    for (std::size_t i = 0; i < links_.size(); ++i) {
        // Link ids run consecutively from kFirstLinkId, in file order; the lambda captures its own
        // id by value.
        int id = kFirstLinkId + int(i);
        QAction* a = internetMenu_->addAction(qs(links_[i].caption));
        a->setObjectName(QString::number(id));
        connect(a, &QAction::triggered, this, [this, id] { OnInternetItem(id); });
    }
}

void CWalToolDlg::OnInternetItem(int id)
{
    // An id with no matching link does nothing; a link that cannot be opened is reported only in
    // the status line.
    if (const LinkItem* link = linkForCommand(links_, id))
        if (!plat::openDocument(link->target))
            SetStatusText("Cannot open " + link->target);
}

void CWalToolDlg::textureChanged()
{
    properties_->setEnabled(bool(texture_));
    // The archive entry path is built from the name, so an unnamed texture cannot be added.
    addToPak_->setEnabled(texture_ && !texture_->name().empty());
    updatePaletteNotice();
    // The old image is discarded and the new one built at once, before the repaint is requested.
    dropCache();
    CacheViewBitmap();
    client_->update();
}

bool CWalToolDlg::LoadWal(const std::string& path)
{
    try {
        // texture_ is replaced only when loading succeeds; after an exception the previous texture
        // stays.
        texture_ = WalTexture::load(path);
    } catch (const std::exception& ex) {
        showError(ex.what());
        return false;
    }
    // origin_ true marks a texture read from a file or imported; false marks one taken from an
    // archive, which OnProperties writes back into the archive.
    origin_ = true;
    textureModified_ = false;
    textureChanged();
    return true;
}

bool CWalToolDlg::SetTexture(const std::vector<std::uint8_t>& data)
{
    try {
        texture_ = WalTexture::fromBytes(data, "archive entry");
    } catch (const std::exception& ex) {
        showError(ex.what());
        return false;
    }
    origin_ = false;
    textureModified_ = false;
    textureChanged();
    return true;
}

void CWalToolDlg::OnSaveWal()
{
    saveTextureAs();
}

bool CWalToolDlg::saveTextureAs()
{
    if (!texture_)
        return false;
    bool saved = false;
    SetStatusText("Waiting for user input to save WAL file");
    // Suggests the file part of the texture name plus ".wal", or no name when the texture has
    // none.
    std::string suggested = plat::extractFileName(texture_->name());
    auto chosen = prompts_->chooseSaveFile("Save Wal", "WalFiles (*.wal)|*.wal|All Files (*.*)|*.*", "",
                                           suggested.empty() ? std::string() : suggested + ".wal");
    // Compared after the default extension is added, so typing the archive's name without ".wal"
    // is caught as well.
    if (chosen && pakView_ && pakView_->isOpenArchive(withDefaultExt(*chosen, "wal"))) {
        showError(*chosen + " is the open archive, whose files are read from it as needed: choose another file.");
    } else if (chosen) {
        try {
            texture_->save(withDefaultExt(*chosen, "wal"));
            saved = true;
            // The changes flag is cleared only after a successful write; cancelling or an error
            // returns false, so querySaveTexture also returns false and its caller stops.
            textureModified_ = false;
        } catch (const std::exception& ex) {
            showError(ex.what());
        }
    }
    SetStatusText("");
    return saved;
}

bool CWalToolDlg::querySaveTexture()
{
    // No question is asked when there is no texture or it has no unsaved changes.
    if (!texture_ || !textureModified_)
        return true;
    switch (prompts_->ask("Pemrose", "Save changes to the texture " + texture_->name() + "?",
                          plat::PromptButtons::YesNoCancel, plat::PromptIcon::Warning)) {
    case plat::PromptAnswer::Yes:
        return saveTextureAs();
    case plat::PromptAnswer::No:
        return true;
    // Cancel, or any other answer, returns false, which keeps the current texture and stops the
    // caller.
    default:
        return false;
    }
}

void CWalToolDlg::OnFileOpen()
{
    auto chosen = prompts_->chooseOpenFile(
        "Open", "Data Files (*.wal;*.pak;*.bmp)|*.wal;*.pak;*.bmp|Wal Files (*.wal)|*.wal|Bitmap Files (*.bmp)|*.bmp|Pak Files (*.pak)|*.pak|All Files (*.*)|*.*",
        "");
    if (!chosen)
        return;
    std::string path = *chosen;
    // A texture with changes in no file is replaced only once the user has answered.
    if ((isBmpPath(path) || isWalPath(path)) && !querySaveTexture())
        return;
    if (isBmpPath(path))
        ImportBitmap(path, false);
    else if (isWalPath(path))
        LoadWal(path);
    else if (isPakPath(path))
        LoadPak(path);
}

void CWalToolDlg::OnOpenSubmip()
{
    auto chosen = prompts_->chooseOpenFile("Open Submip", "Bitmap Files (*.bmp)|*.bmp|Data Files (*.bmp)|*.bmp|All Files (*.*)|*.*", "");
    if (chosen && isBmpPath(*chosen))
        ImportBitmap(*chosen, true);
}

void CWalToolDlg::ImportBitmap(const std::string& path, bool subMip)
{
    // The settings are read before any work starts, and the cache is dropped because the import
    // changes the texture's pixels.
    MipSettings settings = readControls();
    dropCache();
    SetStatusText("Opening Bitmap");
    auto status = [this](const std::string& s) { SetStatusText(s); };
    try {
        DibPicture pic = parseBmpFile(plat::readFile(path), path);
        // With an archive window open, the imported texture's name gets that window's texture
        // folder; without one the folder is empty.
        std::string folder = pakView_ ? pakView_->textureFolder() : std::string();
        ImportResult r = importPicture(texture_, pic, PictureSource::File, subMip, baseNameOf(path), folder,
                                       colormap_, candidates(), settings, status);
        origin_ = true;
        textureModified_ = true;
        // The shortened name is reported in a message box, because the status line is cleared
        // right after.
        if (r.nameShortened)
            showError("The texture name is longer than 31 characters and was shortened to " + texture_->name());
    } catch (const std::exception& ex) {
        showError(ex.what());
    }
    SetStatusText("");
    // Runs on failure as well, so the buttons, the notice and the image match whatever texture_
    // now holds.
    textureChanged();
}

void CWalToolDlg::PasteDib(const std::vector<std::uint8_t>& block, const std::string& baseName)
{
    MipSettings settings = readControls();
    dropCache();
    auto status = [this](const std::string& s) { SetStatusText(s); };
    try {
        // Works like ImportBitmap, but the picture comes from a clipboard DIB block and is always
        // taken as a submip.
        DibPicture pic = parseClipboardDib(block);
        std::string folder = pakView_ ? pakView_->textureFolder() : std::string();
        ImportResult r = importPicture(texture_, pic, PictureSource::Clipboard, true, baseName, folder, colormap_,
                                       candidates(), settings, status);
        origin_ = true;
        textureModified_ = true;
        if (r.nameShortened)
            showError("The texture name is longer than 31 characters and was shortened to " + texture_->name());
    } catch (const std::exception& ex) {
        showError(ex.what());
    }
    SetStatusText("");
    textureChanged();
}

void CWalToolDlg::OnPasteSubmip()
{
    QImage img = QGuiApplication::clipboard()->image();
    if (img.isNull())
        return;
    // The clipboard's picture as a 24-bit device-independent bitmap, bottom row first.
    img = img.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> block;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            block.push_back(std::uint8_t(v >> (8 * i)));
    };
    const std::uint32_t w = std::uint32_t(img.width()), h = std::uint32_t(img.height());
    const std::uint64_t rowSize = dibRowSize(w, 24);
    // Header fields in BITMAPINFOHEADER order: header size 40, width, a positive height (rows
    // stored bottom-up), 1 plane, 24 bits, no compression, image size, two resolution fields, and
    // zero used and important colours.
    put32(40);
    put32(w);
    put32(h);
    block.push_back(1), block.push_back(0);
    block.push_back(24), block.push_back(0);
    put32(0);
    // rowSize is the padded row length from dibRowSize; the image size is that length times the
    // number of rows.
    put32(std::uint32_t(rowSize * h));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    block.reserve(block.size() + rowSize * h);
    for (std::uint32_t s = 0; s < h; ++s) {
        // Source row h-1-s makes the first stored row the picture's bottom row.
        const uchar* line = img.constScanLine(int(h - 1 - s));
        std::size_t start = block.size();
        for (std::uint32_t x = 0; x < w; ++x) {
            block.push_back(line[3 * x + 2]);
            block.push_back(line[3 * x + 1]);
            block.push_back(line[3 * x]);
        }
        // Fills each row's tail with zero bytes up to the padded length; for example, a 5-pixel
        // row of 15 bytes is padded to 16 if dibRowSize gives 16.
        block.resize(start + rowSize, 0);
    }
    PasteDib(block, "pasted");
}

void CWalToolDlg::CreateSubsamples()
{
    MipSettings settings = readControls();
    SetStatusText("Creating Subsamples");
    if (texture_)
        pemrose::CreateSubsamples(*texture_, colormap_, candidates(), settings,
                                  [this](const std::string& s) { SetStatusText(s); });
    // The cache is dropped even without a texture; with a texture, the next repaint rebuilds it.
    dropCache();
    client_->update();
    SetStatusText("");
}

void CWalToolDlg::OnApplyLightness()
{
    MipSettings settings = readControls();
    if (!texture_)
        return;
    SetStatusText("Adjusting darkness/lightness");
    // Only the lightness setting is used here; the image is rebuilt at once so the repaint shows
    // the result.
    ApplyLightness(*texture_, colormap_, candidates(), settings.lightness);
    textureModified_ = true;
    dropCache();
    SetStatusText("");
    CacheViewBitmap();
    client_->update();
}

void CWalToolDlg::OnProperties()
{
    if (!texture_)
        return;
    SetStatusText("Waiting for user input of texture properties");
    CTexturePropsDlg dlg(this);
    // Every field is filled before OnInitDialog, and read back only when the dialog is accepted; a
    // cancelled dialog changes nothing.
    dlg.m_name = texture_->name();
    dlg.m_width = std::to_string(texture_->width());
    dlg.m_height = std::to_string(texture_->height());
    dlg.m_surfaceFlags = texture_->flags();
    dlg.m_contents = texture_->contents();
    dlg.m_value = texture_->value();
    dlg.m_nextFrame = texture_->nextFrameName();
    dlg.OnInitDialog();
    if (runDialog(dlg) == QDialog::Accepted) {
        texture_->setName(dlg.m_name);
        texture_->setNextFrameName(dlg.m_nextFrame);
        texture_->setFlags(dlg.m_surfaceFlags);
        texture_->setContents(dlg.m_contents);
        texture_->setValue(dlg.m_value);
        // The name may have been emptied in the dialog, which must disable Add To Pak again.
        addToPak_->setEnabled(!texture_->name().empty());
        textureModified_ = true;
        // A texture taken from an archive goes back into the open one under its new name,
        // replacing its own entry there and never another.
        if (!origin_ && pakView_ && (pakView_->textureEntry() || pakView_->selectedEntry())) {
            try {
                pakView_->storeTexture("textures/" + texture_->name() + ".wal", texture_->fileBytes());
                // After a successful write-back the archive holds the changes, so the texture no
                // longer counts as modified.
                textureModified_ = false;
            } catch (const std::exception& ex) {
                showError(ex.what());
            }
        }
    }
    SetStatusText("");
}

void CWalToolDlg::ensurePakView()
{
    // Creates an empty archive window only when none exists, and shows it with the PakView check
    // mark set.
    if (pakView_)
        return;
    pakView_ = new CPakViewDlg(this, prompts_);
    // The window reports that it was hidden, so the check mark follows it; the action is looked up
    // again each time and may be null.
    pakView_->onHidden = [this] {
        if (QAction* a = action(32774))
            a->setChecked(false);
    };
    pakView_->makeNew();
    pakView_->show();
    action(32774)->setChecked(true);
}

void CWalToolDlg::OnAddToPak()
{
    if (!texture_)
        return;
    SetStatusText("Adding texture to PAK");
    // The entry path is built before ensurePakView, which may create a new, empty archive to
    // receive it.
    std::string name = "textures/" + texture_->name() + ".wal";
    ensurePakView();
    try {
        pakView_->AddFile(name, texture_->fileBytes());
        // Its changes are kept in the archive now, which asks for itself.
        textureModified_ = false;
    } catch (const std::exception& ex) {
        showError(ex.what());
    }
    SetStatusText("");
}

bool CWalToolDlg::querySaveArchive()
{
    if (!pakView_ || !pakView_->IsModified())
        return true;
    switch (prompts_->ask("Pemrose", "Save changes to Pak file?", plat::PromptButtons::YesNoCancel,
                          plat::PromptIcon::Warning)) {
    case plat::PromptAnswer::Yes:
        // The result of Save decides whether the caller goes on: a failed save counts as
        // cancelling.
        return pakView_->Save();
    case plat::PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

void CWalToolDlg::OnPakNew()
{
    if (pakView_) {
        if (!querySaveArchive())
            return;
        // The old window is hidden, emptied and deleted before a new empty one is made; pakView_
        // is set to null so ensurePakView creates a new window.
        pakView_->hide();
        pakView_->clearTree();
        delete pakView_;
        pakView_ = nullptr;
    }
    ensurePakView();
}

bool CWalToolDlg::LoadPak(const std::string& path)
{
    bool created = false;
    if (!pakView_) {
        pakView_ = new CPakViewDlg(this, prompts_);
        pakView_->onHidden = [this] {
            if (QAction* a = action(32774))
                a->setChecked(false);
        };
        // A window created here is neither filled with a new archive nor shown until the open
        // succeeds.
        created = true;
    } else if (!querySaveArchive()) {
        return false;
    }
    try {
        pakView_->openArchive(path);
    } catch (const std::exception& ex) {
        SetStatusText("");
        // A window created for this attempt is deleted when opening fails, so no empty window is
        // left; an existing window is kept.
        if (created) {
            delete pakView_;
            pakView_ = nullptr;
        }
        showError(ex.what());
        return false;
    }
    pakView_->show();
    action(32774)->setChecked(true);
    return true;
}

void CWalToolDlg::OnPakSave()
{
    if (pakView_)
        pakView_->Save();
}

void CWalToolDlg::OnPakView()
{
    // The first use creates and shows the window; after that the command toggles its visibility.
    if (!pakView_) {
        ensurePakView();
        return;
    }
    pakView_->setVisible(!pakView_->isVisible());
    action(32774)->setChecked(pakView_->isVisible());
}

void CWalToolDlg::OnPalette()
{
    QAction* a = action(32773);
    if (!paletteWnd_) {
        // Created once and kept; closing the window only clears the check mark.
        paletteWnd_ = new CPaletteWnd(this, colormap_);
        paletteWnd_->onClosed = [a] { a->setChecked(false); };
    }
    // The action toggled its own check mark when it was triggered from the menu.
    bool show = a->isChecked();
    // When the call does not come from the menu action, for example from code, visibility is
    // toggled and the check mark is set to match.
    if (sender() != a) {
        show = !paletteWnd_->isVisible();
        a->setChecked(show);
    }
    paletteWnd_->setVisible(show);
}

void CWalToolDlg::OnHelp()
{
    std::filesystem::path help = plat::fixedFileIn(plat::programDir(), "pemrose.html");
    // The file's existence is checked first, so a missing file gets its own message rather than
    // only an open failure.
    if (!std::filesystem::exists(help)) {
        showError("The help file " + help.string() + " does not exist.");
        return;
    }
    if (!plat::openDocument(help.string()))
        showError("The help file " + help.string() + " could not be opened: " +
                  plat::openDocumentFailure(help.string()) + ".");
}

void CWalToolDlg::OnAbout()
{
    CAboutDlg about(this, 0);
    runDialog(about);
}

void CWalToolDlg::RenameForFolder(const std::string& folder)
{
    // Nothing happens without a texture or with an empty folder.
    if (!texture_ || folder.empty())
        return;
    std::string name = texture_->name();
    std::size_t cut = name.find_last_of("/\\");
    // The folder is prefixed as given, so it must already end in a separator: "metal/" with
    // "old/wall" gives "metal/wall".
    std::string renamed = folder + (cut == std::string::npos ? name : name.substr(cut + 1));
    // A name that would not fit its field is left as it was rather than cut.
    if (renamed.size() > kWalNameSize - 1)
        return;
    texture_->setName(renamed);
    addToPak_->setEnabled(!texture_->name().empty());
    SetStatusText("");
}

void CWalToolDlg::handOver(const std::string& path)
{
    // Every hand-over is queued first; takeHandOvers then opens it now or later.
    handOverList_->addItem(qs(path));
    takeHandOvers();
}

void CWalToolDlg::takeHandOvers()
{
    // One file at a time: a file handed over while a message box or another modal window is
    // open waits in the list until it closes, instead of stacking one more box on it.
    if (takingHandOvers_)
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && modal->isVisible()) {
        // UniqueConnection keeps repeated hand-overs during one modal window from connecting the
        // same slot several times.
        connect(modal, &QObject::destroyed, this, &CWalToolDlg::takeHandOversLater, Qt::UniqueConnection);
        // A dialog may be closed without being destroyed, so its finished signal is watched as
        // well.
        if (auto* d = qobject_cast<QDialog*>(modal))
            connect(d, &QDialog::finished, this, &CWalToolDlg::takeHandOversLater, Qt::UniqueConnection);
        return;
    }
    takingHandOvers_ = true;
    while (handOverList_->count() > 0)
        OnOpenFromInstance();
    takingHandOvers_ = false;
}

void CWalToolDlg::takeHandOversLater()
{
    // The zero timer runs the queue from the event loop after the modal window's closing has
    // finished, not from inside its signal.
    QTimer::singleShot(0, this, &CWalToolDlg::takeHandOvers);
}

int CWalToolDlg::OnOpenFromInstance()
{
    if (handOverList_->count() == 0)
        return 1;
    // The item is removed before the file is opened, so the queue gets shorter even when opening
    // fails or asks questions.
    std::string commandLine = ss(handOverList_->item(0)->text());
    delete handOverList_->takeItem(0);
    std::string path = pathFromCommandLine(commandLine);
    // The conditions short-circuit: cancelling the save question skips loading, and the texture
    // goes into the archive only when an archive window exists and Shift is held at that moment.
    if (isWalPath(path) && querySaveTexture() && LoadWal(path) && pakView_ && shiftHeld && shiftHeld())
        OnAddToPak();
    if (isPakPath(path))
        LoadPak(path);
    return 1;
}

void CWalToolDlg::OnZoomChange()
{
    client_->update();
}

void CWalToolDlg::CacheViewBitmap()
{
    if (!texture_) {
        SetStatusText("");
        return;
    }
    if (cache_.isNull()) {
        SetStatusText("Creating internal bitmap");
        const WalTexture& t = *texture_;
        const int w = int(t.width()), h = int(t.height());
        // Layout: the full-size level on top, and below it the three smaller levels side by side
        // with gaps; for a 64 x 64 texture the image is 68 x 102, with level origins (0,0),
        // (0,66), (34,66) and (52,66).
        QImage img(w + 4, h + h / 2 + 6, QImage::Format_RGB32);
        if (img.isNull()) {
            showError("The texture is too large to show.");
            SetStatusText("");
            return;
        }
        // Filled with the button colour so the gaps between the levels match the window.
        img.fill(palette().color(QPalette::Button));
        // The 256 palette colours are converted once per cache build, not once per pixel.
        QRgb colours[256];
        for (int i = 0; i < 256; ++i) {
            ColorWord c = colormap_.color(std::uint8_t(i));
            colours[i] = qRgb(wordRed(c), wordGreen(c), wordBlue(c));
        }
        const QPoint origin[4] = {{0, 0}, {0, h + 2}, {w / 2 + 2, h + 2}, {w / 2 + w / 4 + 4, h + 2}};
        for (int i = 0; i < h; ++i) {
            // One-pixel-high textures are complete after their only row.
            SetStatusText(formatText("Caching bitmap %d%% complete", h > 1 ? int(100LL * i / (h - 1)) : 100));
            for (int level = 0; level < 4; ++level) {
                const int lw = int(t.levelWidth(level)), lh = int(t.levelHeight(level));
                // Smaller levels have fewer rows, so a level is skipped once the row is past its
                // height or when it has no width.
                if (i >= lh || lw == 0)
                    continue;
                const std::uint8_t* src = t.level(level) + std::size_t(i) * std::size_t(lw);
                QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(origin[level].y() + i)) + origin[level].x();
                for (int j = 0; j < lw; ++j)
                    dst[j] = colours[src[j]];
            }
        }
        cache_ = img;
    }
    SetStatusText("");
}

void CWalToolDlg::DrawTexture(QPainter& p)
{
    // Without a palette every pixel would be black: the notice shows instead.
    if (!texture_ || cache_.isNull() || !colormap_.loaded())
        return;
    const int w = int(texture_->width()), h = int(texture_->height()), z = zoom();
    // At zoom 1 a 64 x 64 texture maps source rows 0..97 of the cache onto a 64 x 98 target, so
    // the first w columns and the level rows are drawn.
    QRect target(view_->geometry().topLeft() + QPoint(2, 2), QSize(z * w, z * (h + h / 2) + 2));
    p.drawImage(target, cache_, QRect(0, 0, w, h + h / 2 + 2));
    // The bevel lies one pixel outside the image's top-left corner; light top and left edges with
    // dark bottom and right edges look raised, the opposite of the view frame drawn below.
    QRect r = target.adjusted(-1, -1, 0, 0);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void CWalToolDlg::paintClient(QPainter& p)
{
    CDibBitmap tile;
    // The tile is loaded from the resources on every paint; when the load fails the background is
    // left unpainted.
    if (tile.LoadFromResource(CDibBitmap::Background))
        for (int y = 0; y < client_->height(); y += 32)
            for (int x = 0; x < client_->width(); x += 32)
                p.drawImage(QPoint(x, y), tile.image(), QRect(0, 0, 32, 32));
    p.save();
    // The clip keeps a zoomed texture from spilling out of the view rectangle.
    p.setClipRect(view_->geometry());
    // A cache dropped by an import, an edit or a palette change is rebuilt here, during the paint.
    if (cache_.isNull() && texture_)
        CacheViewBitmap();
    DrawTexture(p);
    p.restore();
    // 3-D frame around the view
    QRect f = frame_->geometry();
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(f.topLeft(), f.topRight());
    p.drawLine(f.topLeft(), f.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(f.bottomLeft(), f.bottomRight());
    p.drawLine(f.topRight(), f.bottomRight());
}

bool CWalToolDlg::OnClose()
{
    // The texture's changes that are in no file would go with the program.
    if (!querySaveTexture())
        return false;
    // Both questions are asked before anything closes; cancelling either one leaves the program
    // running.
    if (!querySaveArchive())
        return false;
    if (pakView_)
        pakView_->clearTree();
    // done(1) ends the exec loop, which lets InitInstance return.
    done(1);
    return true;
}

void CWalToolDlg::OnExit()
{
    OnClose();
}

void CWalToolDlg::closeEvent(QCloseEvent* e)
{
    // The close event is always ignored, and the dialog ends only through done in OnClose, after
    // both questions have been answered.
    e->ignore();
    OnClose();
}

// Enter does not end the main dialog; Esc asks like the close box.
void CWalToolDlg::accept() {}

// Esc goes through the same questions as the close box.
void CWalToolDlg::reject()
{
    OnClose();
}

} // namespace pemrose
