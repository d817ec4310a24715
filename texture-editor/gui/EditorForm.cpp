/*
 * Implements the editor window for a single picture item. It is built from a scroll area holding a
 * paint box that draws the graphic at a zoom of 1 to 8, plainly or as tiles, a status bar,
 * File/Edit/View menus and a context menu. Every action is bound to a numbered bit. SetActions and
 * SetHidden compare a new 32-bit mask with the current one and enable or show only the actions
 * whose bit changed, and SetActions then updates the main toolbar. Setting the graphic, the
 * read-only flag, the modified flag or the zoom adjusts these masks and repaints. Paste and load
 * go through PlaceItem, and closing a modified window first asks to update the library or save.
 */
#include "texture-editor/gui/EditorForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "texture-editor/gui/BrowserForm.h"
#include "texture-editor/gui/DappenGui.h"
#include "texture-editor/gui/Dialogs.h"
#include "texture-editor/gui/MainDataModuleUnit.h"
#include "texture-editor/gui/MainUnit.h"

namespace dappen {

namespace {

// Returns whether bit number `bit` is set in `set`; bit 0 is the lowest.
bool Bit(std::uint32_t set, int bit)
{
    return (set >> bit) & 1u;
}

// A mip level is a bare console picture: a sized picture would write its size header into the texture.
std::unique_ptr<TFlatGraphic> PlainLevel(const TFlatGraphic& flat)
{
    auto level = std::make_unique<TFlatGraphic>();
    level->Assign(flat);
    level->HasHeader = false;
    return level;
}

// Activates the MDI sub-window that frames `w`. Nothing happens when `w` is not inside a
// QMdiSubWindow that belongs to an area.
void BringForward(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
}

} // namespace

TPaintBox::TPaintBox(TfEditorForm* owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName("PaintBox");
}

// The painter is handed to the owning form together with the exposed rectangle, so the form can
// skip tiles outside it.
void TPaintBox::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    owner_->Paint(p, e->rect());
}

void TPaintBox::contextMenuEvent(QContextMenuEvent* e)
{
    // Right-clicking the picture opens the form's PopupMenu1 at the cursor.
    owner_->PopupMenu1->popup(e->globalPos());
}

TfEditorForm::TfEditorForm(TFormBrowser* browser, QWidget* parent) : QWidget(parent), OwnerBrowser(browser)
{
    setObjectName("fEditorForm");
    setWindowTitle("Editing");
    setMinimumSize(190, 180);
    resize(320, 280);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    // The paint box is not resized by the scroll area. RefreshDisplay sizes it to the zoomed
    // picture, and the scroll bars follow.
    ScrollBox1->setWidgetResizable(false);
    PaintBox = new TPaintBox(this, ScrollBox1);
    ScrollBox1->setWidget(PaintBox);
    lay->addWidget(ScrollBox1, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setToolTip("Information bar");
    StatusBar->setStatusTip("Displays width, height, zoom factor, type and modified status");
    // Builds one centred status-bar label with a minimum width in pixels.
    auto panel = [this](const char* name, int width) {
        auto* l = new QLabel(StatusBar);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(width);
        return l;
    };
    MipWidth = panel("MipWidth", 40);
    MipHeight = panel("MipHeight", 40);
    ZoomLevel = panel("ZoomLevel", 30);
    // Room for the longest it shows.
    TypeModified = panel("TypeModified", fontMetrics().horizontalAdvance("MipMap texture - Modified") + 8);
    StatusBar->addWidget(MipWidth);
    StatusBar->addWidget(MipHeight);
    StatusBar->addWidget(ZoomLevel);
    StatusBar->addWidget(TypeModified, 1);
    lay->addWidget(StatusBar);

    // Creates a menu action with a caption and a status hint. When it has a shortcut, the action
    // is also added to this widget with a WidgetWithChildren context, so the key fires only while
    // focus is inside this editor, even when the menus are shown elsewhere.
    auto item = [this](QMenu* m, const QString& caption, const QString& hint, const char* name,
                       QKeySequence key = {}) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        a->setStatusTip(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    // Shared hint for the disabled Save and Save As items, pointing users to Edit|Save As.
    const QString notInEditor = "This command is not available in editor windows (Use 'Edit|Save As to save item)";
    FileMenu = new QMenu("&File", this);
    FileMenu->setObjectName("FileMenu");
    FileNewWad = item(FileMenu, "&New wad", "Create a new wad file", "FileNewWad");
    FileOpen = item(FileMenu, "&Open...", "Open an existing wad file", "FileOpen");
    FileSaveWorkspace = item(FileMenu, "Save Editor &Workspace", "", "FileSaveWorkspace");
    FileMenu->addSeparator();
    FileSave = item(FileMenu, "&Save", notInEditor, "FileSave");
    FileSave->setShortcut(QKeySequence("Ctrl+S"));
    FileSave->setEnabled(false);
    FileSaveAsDisabled = item(FileMenu, "Save &As...", notInEditor, "FileSaveAs");
    FileSaveAsDisabled->setEnabled(false);
    FileClose = item(FileMenu, "&Close", "Close this editor window", "FileClose");
    FileMenu->addSeparator();
    FileExit = item(FileMenu, "Exit", "Exit Furlo", "FileExit");

    EditMenu = new QMenu("&Edit", this);
    EditMenu->setObjectName("EditMenu");
    CopyMenu = EditMenu->addMenu("&Copy");
    CopyMenu->setObjectName("CopyMenu");
    CopyMenu->menuAction()->setStatusTip("Copy graphic to clipboard");
    CopyGraphic = item(CopyMenu, "As &Graphic", "Copy graphic to clipboard as graphic", "CopyGraphic",
                       QKeySequence("Ctrl+C"));
    CopyBitmap = item(CopyMenu, "As &Bitmap...", "Copy graphic to clipboard as bitmap", "CopyBitmap",
                      QKeySequence("Shift+Ctrl+C"));
    EditPaste = item(EditMenu, "&Paste", "Paste graphic from clipboard", "EditPaste", QKeySequence("Ctrl+V"));
    EditResample = item(EditMenu, "&Resample...", "Do a quick resample of MipMap graphic (low quality)",
                        "EditResample");
    EditDelete = item(EditMenu, "&Delete", "You cannot delete this item, because it is part of a wad file",
                      "EditDelete");
    EditDelete->setEnabled(false);
    EditMenu->addSeparator();
    EditUpdate = item(EditMenu, "&Update", "Update changes to this item in the wad file", "EditUpdate",
                      QKeySequence("Ctrl+U"));
    EditSaveAs = item(EditMenu, "Save &As...", "Save item to file...", "EditSaveAs");
    EditLoad = item(EditMenu, "&Load...", "Replace item with picture from file", "EditLoad");
    EditImport = item(EditMenu, "&Import...", "Not supported", "EditImport");
    EditImport->setEnabled(false);
    EditMenu->addSeparator();
    EditProperties = item(EditMenu, "&Properties...", "Not supported", "EditProperties");
    EditProperties->setEnabled(false);

    ViewMenu = new QMenu("&View", this);
    ViewMenu->setObjectName("ViewMenu");
    ViewTiled = item(ViewMenu, "&Tiled", "Toggle tiled display on or off (Ctrl+T)", "ViewTiled",
                     QKeySequence("Ctrl+T"));
    ViewTiled->setCheckable(true);
    ViewZoomIn = item(ViewMenu, "Zoom &In", "Zoom In (enlarge the display size)", "ViewZoomIn", QKeySequence("Ctrl+I"));
    ViewZoomOut = item(ViewMenu, "Zoom &Out", "Zoom Out (reduce the display size)", "ViewZoomOut",
                       QKeySequence("Ctrl+O"));
    ViewZoomRate = ViewMenu->addMenu("&Zoom Rate");
    ViewZoomRate->setObjectName("ViewZoomRate");
    ViewZoomRate->menuAction()->setStatusTip("Set the zoom rate...");
    auto* zoomGroup = new QActionGroup(this);
    // Eight exclusive, checkable zoom items, 100% to 800%, on Ctrl+1 to Ctrl+8. Each stores its
    // factor as data, which RefreshDisplay matches against Zoom to place the check mark.
    for (int i = 1; i <= 8; ++i) {
        const QString hint = i == 1 ? QString("Normal size") : QString("%1*normal size").arg(i);
        const std::string name = "Zoom" + std::to_string(i * 100);
        QAction* a = item(ViewZoomRate, QString("&%1%").arg(i * 100), hint, name.c_str(),
                          QKeySequence(QString("Ctrl+%1").arg(i)));
        a->setCheckable(true);
        a->setData(i);
        zoomGroup->addAction(a);
        ZoomItems[i - 1] = a;
        connect(a, &QAction::triggered, this, [this, i] { Guarded([&] { SetZoom(i); }); });
    }
    ViewSubMips = ViewMenu->addMenu("&SubMips");
    ViewSubMips->setObjectName("ViewSubMips");
    ViewSubMips->menuAction()->setStatusTip("Show which SubMips...");
    QAction** subs[] = {&ViewOne, &ViewTwo, &ViewThree, &ViewFour};
    const char* subNames[] = {"ViewOne", "ViewTwo", "ViewThree", "ViewFour"};
    // Four checkable sub-level items that start checked. Their data holds the 0-based level index
    // passed to SetLevelVisible.
    for (int i = 0; i < 4; ++i) {
        QAction* a = item(ViewSubMips, QString("SubMip &%1").arg(i + 1), QString("Show SubMip %1").arg(i + 1),
                          subNames[i], QKeySequence(QString("Shift+Ctrl+%1").arg(i + 1)));
        a->setCheckable(true);
        a->setChecked(true);
        a->setData(i);
        *subs[i] = a;
        connect(a, &QAction::triggered, this, [this, a] { Guarded([&] { View_SelectSubMip_Click(a); }); });
    }
    ViewRefresh = item(ViewMenu, "&Refresh", "Refreshes the display", "ViewRefresh");
    ViewMenu->addSeparator();
    ViewProperties = item(ViewMenu, "&Properties...",
                          "Please consult the furlo14.txt file for information on changing properties.",
                          "ViewProperties");
    ViewProperties->setEnabled(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    pu_CopyGraphic = item(PopupMenu1, "Copy as graphic", "Copy the graphic to the clipboard in native format",
                          "pu_CopyGraphic");
    pu_CopyBitmap = item(PopupMenu1, "Copy as bitmap", "Copy the graphic as a bitmap to the clipboard",
                         "pu_CopyBitmap");
    pu_EditPaste = item(PopupMenu1, "Paste", "Paste the contents of the clipboard", "pu_EditPaste");

    // Links each action to a numbered bit for SetActions and SetHidden. Several actions can share
    // a bit; for example, bit 5 drives both Copy as Graphic entries. Bit 10 has no action bound.
    Bind(1, FileMenu->menuAction());
    Bind(2, FileClose);
    Bind(3, EditMenu->menuAction());
    Bind(4, CopyMenu->menuAction());
    Bind(5, CopyGraphic);
    Bind(5, pu_CopyGraphic);
    Bind(6, CopyBitmap);
    Bind(6, pu_CopyBitmap);
    Bind(7, EditPaste);
    Bind(7, pu_EditPaste);
    Bind(8, EditLoad);
    Bind(9, EditSaveAs);
    Bind(11, EditUpdate);
    Bind(12, EditResample);
    Bind(13, EditProperties);
    Bind(14, ViewMenu->menuAction());
    Bind(15, ViewSubMips->menuAction());
    for (QAction* a : {ViewOne, ViewTwo, ViewThree, ViewFour})
        Bind(15, a);
    Bind(16, ViewTiled);
    Bind(17, ViewZoomIn);
    Bind(18, ViewZoomOut);
    Bind(19, ViewZoomRate->menuAction());
    Bind(20, ViewRefresh);
    Bind(21, ViewProperties);

    // Connects an action to a member handler and runs the handler through Guarded.
    auto on = [this](QAction* a, void (TfEditorForm::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    // File Open and Exit are passed on to the main form, and do nothing when there is none.
    connect(FileOpen, &QAction::triggered, this, [] {
        if (MainForm)
            Guarded([] { MainForm->FileOpenClick(); });
    });
    connect(FileExit, &QAction::triggered, this, [] {
        if (MainForm)
            MainForm->FileExitClick();
    });
    on(FileSaveWorkspace, &TfEditorForm::SaveWorkspaceClick);
    connect(FileClose, &QAction::triggered, this, [this] { CloseWindow(); });
    on(CopyGraphic, &TfEditorForm::CopyGraphicClick);
    on(pu_CopyGraphic, &TfEditorForm::CopyGraphicClick);
    on(CopyBitmap, &TfEditorForm::CopyBitmapClick);
    on(pu_CopyBitmap, &TfEditorForm::CopyBitmapClick);
    on(EditPaste, &TfEditorForm::EditPasteClick);
    on(pu_EditPaste, &TfEditorForm::EditPasteClick);
    on(EditResample, &TfEditorForm::EditResampleClick);
    on(EditUpdate, &TfEditorForm::EditUpdateClick);
    on(EditSaveAs, &TfEditorForm::EditSaveAsClick);
    on(EditLoad, &TfEditorForm::EditLoadClick);
    on(ViewTiled, &TfEditorForm::ViewTiledClick);
    on(ViewZoomIn, &TfEditorForm::ViewZoomInClick);
    on(ViewZoomOut, &TfEditorForm::ViewZoomOutClick);
    connect(ViewRefresh, &QAction::triggered, this, [this] { PaintBox->update(); });

    // FormCreate
    EnabledActions = 0x7FFFFF;
    // EditorActions was first set to all bits on, matching the actions as Qt created them, so this
    // diff disables exactly bits 7, 9, 11, 12 and 15 (0x9A80): Paste, Save As, Update, Resample
    // and SubMips.
    SetActions(0x7FFFFFu & ~0x9A80u);
    HiddenActions = 0;
    // Hides Resample and SubMips (0x9000) until a mip texture arrives. Update (bit 11) stays
    // hidden for good when there is no owning browser.
    SetHidden(0x9000u | (OwnerBrowser ? 0u : (1u << 11)));
    if (EditorProperties)
        Settings = *EditorProperties;
    // The stored zoom rate is clamped to the range SetZoom accepts; for example, 12 becomes 8 and
    // 0 becomes 1.
    Zoom = std::clamp(Settings.ZoomRate, 1, 8);
    ScrollBox1->setBackgroundRole(QPalette::Window);
    QPalette pal = ScrollBox1->palette();
    pal.setColor(QPalette::Window, ColorFromStored(Settings.BackGroundColor));
    ScrollBox1->setPalette(pal);
    ScrollBox1->setAutoFillBackground(true);
    UpdatePasteAction();
}

// Unregisters from the owning browser if there is one, then frees the graphic and drops the
// palette reference taken in SetPalette.
TfEditorForm::~TfEditorForm()
{
    if (OwnerBrowser)
        OwnerBrowser->RemoveEditor(this);
    MyGraphic.reset();
    TMy256Palette::Release(Palette);
    Palette = nullptr;
}

QList<QMenu*> TfEditorForm::MergedMenus() const
{
    return {FileMenu, EditMenu, ViewMenu};
}

void TfEditorForm::CloseWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfEditorForm::ReportStatus(const std::string& text)
{
    if (MainForm)
        MainForm->ShowStatus(text);
}

// Passes eight flags to the main toolbar, in this order: Copy as Graphic (bit 5), Paste (7), Load
// (8), Save As (9), Zoom In (17), Zoom Out (18), Tiled (16) and Resample (12).
void TfEditorForm::UpdateMainToolBar()
{
    if (MainForm)
        MainForm->UpdateToolBar(this, {Bit(EnabledActions, 5), Bit(EnabledActions, 7), Bit(EnabledActions, 8),
                                       Bit(EnabledActions, 9), Bit(EnabledActions, 17), Bit(EnabledActions, 18),
                                       Bit(EnabledActions, 16), Bit(EnabledActions, 12)});
}

// Only bits whose value differs from EnabledActions touch their actions, so EnabledActions must
// match the real enabled state before the first call, as the constructor arranges. For example,
// wanted = old | (1 << 11) enables only the Update item.
void TfEditorForm::SetActions(std::uint32_t wanted)
{
    for (int bit = 0; bit < 32; ++bit) {
        if (Bit(wanted, bit) == Bit(EnabledActions, bit))
            continue;
        auto it = actionBits_.find(bit);
        if (it != actionBits_.end())
            for (QAction* a : it->second)
                a->setEnabled(Bit(wanted, bit));
    }
    EnabledActions = wanted;
    UpdateMainToolBar();
}

// Works the same way as SetActions, but a set bit hides its actions. It does not update the
// toolbar.
void TfEditorForm::SetHidden(std::uint32_t wanted)
{
    for (int bit = 0; bit < 32; ++bit) {
        if (Bit(wanted, bit) == Bit(HiddenActions, bit))
            continue;
        auto it = actionBits_.find(bit);
        if (it != actionBits_.end())
            for (QAction* a : it->second)
                a->setVisible(!Bit(wanted, bit));
    }
    HiddenActions = wanted;
}

// The new palette gets its reference added before the old one is released. Passing the current
// palette again therefore never drops its count to zero in between.
void TfEditorForm::SetPalette(TMy256Palette* palette)
{
    if (palette)
        palette->AddRef();
    TMy256Palette::Release(Palette);
    Palette = palette;
    if (MyGraphic)
        MyGraphic->SetPalette(Palette);
    RefreshDisplay();
}

// Joins both parts as "lib, id" when both are present; otherwise it uses whichever one is not
// empty.
static QString EditorCaption(const std::string& libName, const std::string& id)
{
    if (!libName.empty() && !id.empty())
        return QString::fromLocal8Bit((libName + ", " + id).c_str());
    return QString::fromLocal8Bit((libName.empty() ? id : libName).c_str());
}

void TfEditorForm::SetId(const std::string& id)
{
    if (id == Id)
        return;
    Id = id;
    setWindowTitle(EditorCaption(LibName, Id));
}

void TfEditorForm::SetLibName(const std::string& name)
{
    if (name == LibName)
        return;
    LibName = name;
    setWindowTitle(EditorCaption(LibName, Id));
}

// Commands that need the picture throw here when none has been set, rather than dereferencing
// null.
TSubFlatGraphic& TfEditorForm::GetMyGraphic()
{
    if (!MyGraphic)
        throw EDappenError("TfEditorForm.GetMyGraphic called, no internal graphic");
    return *MyGraphic;
}

// In read-only mode an existing graphic cannot be replaced, but the first one can still be
// assigned. A null item just clears the graphic and leaves the masks and display untouched.
void TfEditorForm::SetMyGraphic(std::unique_ptr<TSubFlatGraphic> item)
{
    if (MyGraphic && ReadOnly)
        throw EDappenError("TfEditorForm.SetMyGraphic called with assigned graphic and ReadOnly State");
    MyGraphic = std::move(item);
    if (!MyGraphic)
        return;
    MyGraphic->SetPalette(Palette);
    // A mip texture enables and shows Resample and SubMips, and takes over the current sub-level
    // check marks. Any other picture disables and hides them.
    if (auto* mip = dynamic_cast<TMipMapGraphic*>(MyGraphic.get())) {
        SetActions(EnabledActions | 0x9000u);
        SetHidden(HiddenActions & ~0x9000u);
        QAction* subs[] = {ViewOne, ViewTwo, ViewThree, ViewFour};
        for (int i = 0; i < 4; ++i)
            mip->SetLevelVisible(i, subs[i]->isChecked());
    } else {
        SetActions(EnabledActions & ~0x9000u);
        SetHidden(HiddenActions | 0x9000u);
    }
    // Once a picture exists, bits 3, 9 and 14 (0x4208) turn on: the Edit menu, Save As and the
    // View menu.
    SetActions(EnabledActions | 0x4208u);
    RefreshDisplay();
}

void TfEditorForm::SetReadOnly(bool flag)
{
    if (flag == ReadOnly)
        return;
    ReadOnly = flag;
    // Read-only turns off bits 7, 8, 10, 11 and 12 (0x1D80), which are Paste, Load, Update and
    // Resample; leaving read-only turns them all back on.
    if (flag)
        SetActions(EnabledActions & ~0x1D80u);
    else
        SetActions(EnabledActions | 0x1D80u);
    RefreshDisplay();
}

void TfEditorForm::SetModified(bool flag)
{
    if (flag == Modified)
        return;
    Modified = flag;
    // Update (bit 11) is enabled only for a change that can be written back. Becoming modified
    // while read-only leaves the bit as it was.
    if (flag && !ReadOnly)
        SetActions(EnabledActions | (1u << 11));
    else if (!flag)
        SetActions(EnabledActions & ~(1u << 11));
    RefreshDisplay();
}

void TfEditorForm::SetZoom(int z)
{
    // Only 1 to 8 are valid. Zoom In is disabled at 8 and Zoom Out at 1; for example, SetZoom(8)
    // keeps bit 18 and clears bit 17.
    if (z < 1 || z > 8)
        throw EDappenError("Illegal Zoom Rate chosen.");
    Zoom = z;
    std::uint32_t wanted = EnabledActions | (1u << 17) | (1u << 18);
    if (z >= 8)
        wanted &= ~(1u << 17);
    if (z <= 1)
        wanted &= ~(1u << 18);
    SetActions(wanted);
    RefreshDisplay();
}

QSize TfEditorForm::DisplaySize() const
{
    if (!MyGraphic)
        return {0, 0};
    // The products are computed in 64 bits and capped at 32767. For example, 8 tiles × zoom 8 ×
    // 1024 pixels = 65536 becomes 32767 without first overflowing an int.
    const std::int64_t zoom = Zoom;
    std::int64_t w, h;
    if (ViewTiled->isChecked()) {
        // A mip texture tiles its main level; other pictures themselves.
        w = std::int64_t(Settings.TileHorizontalCount) * zoom * MyGraphic->Width;
        h = std::int64_t(Settings.TileVerticalCount) * zoom * MyGraphic->Height;
    } else {
        w = zoom * MyGraphic->GetWidth();
        h = zoom * MyGraphic->GetHeight();
    }
    constexpr std::int64_t limit = 32767;
    return QSize(int(std::min(w, limit)), int(std::min(h, limit)));
}

// Resizes the paint box, then rewrites the status panels from the current picture, flags and zoom.
// The check on the matching zoom item clears the others through their exclusive action group.
void TfEditorForm::RefreshDisplay()
{
    if (!MyGraphic)
        return;
    PaintBox->resize(DisplaySize());
    PaintBox->update();
    MipWidth->setText(QString::number(MyGraphic->Width));
    MipHeight->setText(QString::number(MyGraphic->Height));
    std::string type = TMainDataModule::TypeName(MyGraphic.get());
    if (Modified)
        type += " - Modified";
    if (ReadOnly)
        type += " - Read only";
    TypeModified->setText(QString::fromStdString(type));
    ZoomLevel->setText(QString::number(Zoom));
    for (QAction* a : ZoomItems)
        if (a->data().toInt() == Zoom)
            a->setChecked(true);
}

void TfEditorForm::Paint(QPainter& painter, const QRect& exposed)
{
    if (!MyGraphic)
        return;
    TQtCanvas canvas(painter, exposed);
    try {
        // In tiled mode each tile is Width × Height times Zoom pixels, with tile (c, r) starting
        // at (c·tw, r·th). A mip texture repeats its stretched level 0 bitmap; any other picture
        // draws itself into each tile.
        if (ViewTiled->isChecked()) {
            const TBitmap* bmp = nullptr;
            if (auto* mip = dynamic_cast<TMipMapGraphic*>(MyGraphic.get()))
                bmp = &mip->GetLevelBitmap(0);
            const int tw = MyGraphic->Width * Zoom, th = MyGraphic->Height * Zoom;
            for (int r = 0; r < Settings.TileVerticalCount; ++r)
                for (int c = 0; c < Settings.TileHorizontalCount; ++c) {
                    const TRect rect{c * tw, r * th, (c + 1) * tw, (r + 1) * th};
                    // A tile outside the part to be painted costs nothing.
                    if (!exposed.isNull() && !exposed.intersects(QRect(rect.Left, rect.Top, tw, th)))
                        continue;
                    if (bmp)
                        canvas.StretchDraw(rect, *bmp);
                    else
                        MyGraphic->Draw(canvas, rect);
                }
        } else {
            // In plain mode the whole picture is drawn into the paint box, which RefreshDisplay
            // has already sized to the zoomed picture.
            MyGraphic->Draw(canvas, TRect{0, 0, PaintBox->width(), PaintBox->height()});
        }
    } catch (const std::exception&) {
        // Nothing to show is better than a paint loop of error boxes.
    }
}

// Paste is enabled only while the clipboard holds a usable item and the editor is writable. Copy
// commands call this because they change what the clipboard holds.
void TfEditorForm::UpdatePasteAction()
{
    if (ClipboardOffersItem() && !ReadOnly)
        SetActions(EnabledActions | (1u << 7));
    else
        SetActions(EnabledActions & ~(1u << 7));
}

void TfEditorForm::FormActivate()
{
    UpdatePasteAction();
    UpdateMainToolBar();
}

void TfEditorForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    RefreshDisplay();
    // A maximised or minimised child is shown again by its frame; restoring then would undo it.
    if (!restored_ && MainForm && MainForm->WinRestorer) {
        restored_ = true;
        Guarded([this] { MainForm->WinRestorer->RestoreWindow(*this, wrDefault); });
    }
}

void TfEditorForm::closeEvent(QCloseEvent* e)
{
    // With a browser, Yes writes the change back and allows the close only if that cleared
    // Modified, No discards the change, and Cancel keeps the window open. Without a browser, Yes
    // runs Save As, and either Yes or No lets the window close.
    if (Modified) {
        BringForward(this);
        if (OwnerBrowser) {
            const auto a = MessageDlg("Update changes to '" + Id + "' in " + LibName + "?",
                                      plat::PromptButtons::YesNoCancel);
            if (a == plat::PromptAnswer::Cancel) {
                e->ignore();
                return;
            }
            if (a == plat::PromptAnswer::Yes) {
                bool ok = false;
                Guarded([&] {
                    EditUpdateClick();
                    ok = !Modified;
                });
                if (!ok) {
                    e->ignore();
                    return;
                }
            } else {
                Modified = false;
            }
        } else {
            const auto a = MessageDlg("Save changes to '" + Id + "'?", plat::PromptButtons::YesNoCancel);
            if (a == plat::PromptAnswer::Cancel) {
                e->ignore();
                return;
            }
            if (a == plat::PromptAnswer::Yes)
                Guarded([&] { EditSaveAsClick(); });
            Modified = false;
        }
    }
    if (OwnerBrowser) {
        OwnerBrowser->RemoveEditor(this);
        // Its own browser comes to the front, not the child that was active before the editor
        // (Ctrl+S would then save another library). The frame picks a child once this window
        // is gone, so the browser is brought forward after that.
        QTimer::singleShot(0, OwnerBrowser.data(), [browser = OwnerBrowser] {
            if (browser)
                BringForward(browser);
        });
    }
    e->accept();
}

void TfEditorForm::SaveWorkspaceClick()
{
    if (MainForm && MainForm->WinRestorer)
        MainForm->WinRestorer->SaveWindow(*this, wrDefault);
}

// ---- commands ----

void TfEditorForm::CopyGraphicClick()
{
    Clipboard().SetData(GetMyGraphic().SaveToClipboardFormat());
    UpdatePasteAction();
    ReportStatus("Graphic copied to clipboard in native format");
}

void TfEditorForm::CopyBitmapClick()
{
    // For a mip texture this uses the largest level that is currently visible; an empty result
    // means every level is hidden.
    TBitmap* bmp = TMainDataModule::ReturnLargestVisibleBitMap(&GetMyGraphic());
    if (!bmp)
        throw EDappenError("TfEditorForm.CopyBitmapClick error : no level of the texture is shown");
    ClipboardSetBitmap(*bmp);
    UpdatePasteAction();
    ReportStatus("Item copied to clipboard as bitmap");
}

// The item replaces the picture when the editor is empty or both have the same class name. A mip
// texture arriving over anything else goes to PlaceMip, and any other item goes to PlaceFlat. If
// taken stays false, the item is freed when the caller's pointer goes out of scope.
void TfEditorForm::PlaceItem(std::unique_ptr<TSubFlatGraphic> item, bool& taken)
{
    taken = false;
    if (!MyGraphic || item->ClassName() == MyGraphic->ClassName()) {
        SetMyGraphic(std::move(item));
        taken = true;
    } else if (dynamic_cast<TMipMapGraphic*>(item.get())) {
        taken = PlaceMip(item);
    } else {
        taken = PlaceFlat(item);
    }
}

void TfEditorForm::EditPasteClick()
{
    if (ReadOnly)
        return;
    // Throws the given message when the clipboard holds no format that can be read.
    auto item = ItemFromClipboard(Palette, "TfEditorForm.EditPasteClick error : can't handle Clipboardformat.");
    bool taken = false;
    PlaceItem(std::move(item), taken);
    if (taken)
        SetModified(true);
}

void TfEditorForm::EditLoadClick()
{
    if (ReadOnly)
        return;
    std::unique_ptr<TSubFlatGraphic> item;
    std::string id, message;
    // A false return ends the command with nothing changed.
    if (!MainDataModule->DoFlatLoad(Palette, item, id, message))
        return;
    // A palette item is refused before placement, because it cannot stand in for a picture.
    if (dynamic_cast<TPaletteGraphic*>(item.get()))
        throw EDappenError("TfEditorForm.EditLoadClick error : a palette can not replace a picture");
    bool taken = false;
    PlaceItem(std::move(item), taken);
    if (taken)
        SetModified(true);
    RefreshDisplay();
    ReportStatus(message);
}

void TfEditorForm::EditSaveAsClick()
{
    std::string name = Id, message;
    MainDataModule->DoItemSaveAs(&GetMyGraphic(), name, message);
    ReportStatus(message);
}

void TfEditorForm::EditUpdateClick()
{
    // Modified is cleared only when the browser accepts the update, and closeEvent relies on this
    // to decide whether the window may close.
    if (OwnerBrowser && OwnerBrowser->UpdateFromEditor(this))
        SetModified(false);
}

void TfEditorForm::EditResampleClick()
{
    auto* mip = dynamic_cast<TMipMapGraphic*>(MyGraphic.get());
    // Applies only to a writable mip texture, and only when the global resample dialog exists and
    // is accepted.
    if (!mip || ReadOnly || !frm_ResampleMenu)
        return;
    if (RunModal(*frm_ResampleMenu) != QDialog::Accepted)
        return;
    if (frm_ResampleMenu->SampleMode() == 0)
        mip->ResizeSubMips();
    else
        mip->ResampleSubMips();
    SetModified(true);
    RefreshDisplay();
}

void TfEditorForm::ViewZoomInClick()
{
    SetZoom(Zoom + 1);
}

void TfEditorForm::ViewZoomOutClick()
{
    SetZoom(Zoom - 1);
}

// While tiled, the SubMips items (bit 15) are disabled, since tiling draws only level 0.
void TfEditorForm::ViewTiledClick()
{
    // The action toggles its own check mark before this runs.
    if (ViewTiled->isChecked())
        SetActions(EnabledActions & ~(1u << 15));
    else
        SetActions(EnabledActions | (1u << 15));
    RefreshDisplay();
}

// The action's data is the 0-based level index, and its new check mark gives the visibility.
void TfEditorForm::View_SelectSubMip_Click(QAction* item)
{
    if (auto* mip = dynamic_cast<TMipMapGraphic*>(MyGraphic.get()))
        mip->SetLevelVisible(item->data().toInt(), item->isChecked());
    RefreshDisplay();
}

bool TfEditorForm::PlaceFlat(std::unique_ptr<TSubFlatGraphic>& item)
{
    // Pastes a flat into a mip texture. The flat is matched against the texture's sizes, halving
    // both dimensions up to four times. For example, a 64×64 texture with a 16×16 flat matches at
    // n = 3 (64, 32, 16), so Paste Into replaces level index 2. With no match, match stays 0 and
    // Paste Into places nothing.
    auto* mip = dynamic_cast<TMipMapGraphic*>(MyGraphic.get());
    auto* flat = dynamic_cast<TFlatGraphic*>(item.get());
    if (!mip || !flat)
        return false;
    TFormPasteFlatIntoMipMap dlg(this);
    dlg.SetFlatSize(std::min(flat->Width, flat->Height));
    int match = 0;
    int w = mip->Width, h = mip->Height;
    for (int n = 1; n <= 4; ++n) {
        if (w == flat->Width && h == flat->Height) {
            match = n;
            break;
        }
        w /= 2;
        h /= 2;
    }
    dlg.SetMatchingLevel(match);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    switch (dlg.Action) {
    case 1: SetMyGraphic(std::move(item)); return true;
    case 2: {
        if (match < 1)
            return false;
        mip->SetFlat(match - 1, PlainLevel(*flat));
        item.reset();
        RefreshDisplay();
        return true;
    }
    case 3: {
        try {
            const int L = dlg.Level;
            // Builds a texture whose main level is the flat shifted left by Level − 1. For
            // example, a 16×16 flat at Level 3 gives a 64×64 texture with the flat at level index
            // 2. Sizes above the int range are refused.
            const std::int64_t nw = std::int64_t(flat->Width) << (L - 1);
            const std::int64_t nh = std::int64_t(flat->Height) << (L - 1);
            if (nw > 0x7FFFFFFF || nh > 0x7FFFFFFF)
                return false;
            auto created = std::make_unique<TMipMapGraphic>();
            created->SetPalette(Palette);
            created->SetName(Id);
            created->SetWidth(int(nw));
            created->SetHeight(int(nh));
            created->SetFlat(L - 1, PlainLevel(*flat));
            item.reset();
            SetMyGraphic(std::move(created));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    default: return false;
    }
}

bool TfEditorForm::PlaceMip(std::unique_ptr<TSubFlatGraphic>& item)
{
    auto* flat = dynamic_cast<TFlatGraphic*>(MyGraphic.get());
    auto* mip = dynamic_cast<TMipMapGraphic*>(item.get());
    if (!flat || !mip)
        return false;
    TFormMipMapIntoFlat dlg(this);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    if (dlg.Action == 1) {
        SetMyGraphic(std::move(item));
        return true;
    }
    // Copies the chosen 1-based level into the current flat. The bitmap's own palette is dropped
    // first, and the mip item itself is then freed.
    TBitmap bmp = mip->GetLevelBitmap(dlg.Level - 1);
    bmp.Palette.reset();
    flat->SetFromBitmap(bmp);
    RefreshDisplay();
    item.reset();
    return true;
}

} // namespace dappen
