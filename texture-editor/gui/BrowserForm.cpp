/*
 * Shows one library file as a grid of thumbnails with captions and runs commands on the focused
 * entry: copy, cut, paste, delete, rename, new, load, save, drag between browsers and open an
 * editor. TDrawGrid paints, scrolls and handles mouse, keys and drops, and asks TFormBrowser for
 * cell drawing and action state. The browser keeps Items and EntryInfos as parallel lists indexed
 * like the library's entries. Changes go to LibFile and the lists together, and the earlier state
 * is put back when a step fails. Commands are grouped under bit numbers: SetActions enables them
 * from a wanted set, always masked by DisabledActions taken from the library's capabilities.
 * Editors opened from it are found by entry index and write back through UpdateFromEditor.
 */
#include "texture-editor/gui/BrowserForm.h"

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "texture-editor/gui/DappenGui.h"
#include "texture-editor/gui/Dialogs.h"
#include "texture-editor/gui/EditorForm.h"
#include "texture-editor/gui/MainDataModuleUnit.h"
#include "texture-editor/gui/MainUnit.h"
#include "texture-editor/core/GraphicRegistry.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/core/PaletteGraphicUnit.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

namespace dappen {

namespace {

constexpr std::uint32_t AllActions = 0x3FFFF;
constexpr std::uint32_t StartDisabled = 0x1EF5C;
constexpr const char* DragMime = "application/x-dappen-browser-item";
// Set only while drag->exec runs in a grid, so a drop can reach the browser it came from; the drag
// data itself carries no item.
TFormBrowser* DragSource = nullptr;

// What the exception being handled says; called inside a handler.
std::string CurrentReason()
{
    try {
        // Rethrowing outside a catch block ends the program through std::terminate, so this may
        // only be called from inside a handler. An exception not derived from std::exception gives
        // an empty reason.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// `reason`, when known, says what went wrong underneath.
std::string LongFailure(const char* where, const std::string& reason = {})
{
    // LongFailure("X", "disk full") gives "X error : ", the advice lines, a blank line, then "disk
    // full"; an empty reason adds nothing.
    return std::string(where) +
           " error : \n\rAn exception occured in this procedure.\n\rIt is recommended that you save your work under "
           "another name, and restart Dappen." +
           (reason.empty() ? std::string() : "\n\r\n\r" + reason);
}

bool Bit(std::uint32_t set, int bit)
{
    // Bit(0x14, 2) is true and Bit(0x14, 3) is false.
    return (set >> bit) & 1u;
}

bool IsEditableItem(const TSubFlatGraphic* item)
{
    // The last test compares the exact class name, so a class derived from TFlatGraphic that
    // reports another name is not editable unless one of the casts matches it.
    return dynamic_cast<const TFlatSizeGraphic*>(item) || dynamic_cast<const TMipMapGraphic*>(item) ||
           (item && item->ClassName() == "TFlatGraphic");
}

bool IsAddableItem(const TSubFlatGraphic* item)
{
    // These casts accept derived classes too, and a null item fails all three.
    return dynamic_cast<const TMipMapGraphic*>(item) || dynamic_cast<const TFlatGraphic*>(item) ||
           dynamic_cast<const TPaletteGraphic*>(item);
}

} // namespace

// ---- helpers shared with the editor ----

bool ClipboardOffersItem()
{
    TClipboardAccess& c = Clipboard();
    // UpdateActions uses this to decide whether paste is enabled.
    return c.HasFormat(cfMipMapGraphic) || c.HasFormat(cfFlatSizeGraphic) || c.HasBitmap();
}

std::unique_ptr<TSubFlatGraphic> ItemFromClipboard(TMy256Palette* palette, const char* errorText)
{
    TClipboardAccess& c = Clipboard();
    const bool mip = c.HasFormat(cfMipMapGraphic);
    const bool flat = c.HasFormat(cfFlatSizeGraphic);
    if (!mip && !flat && !c.HasBitmap())
        throw EDappenError(errorText);
    // The bitmap path also gets a TFlatSizeGraphic, since mip is false there.
    auto make = [mip]() -> std::unique_ptr<TSubFlatGraphic> {
        if (mip)
            return std::make_unique<TMipMapGraphic>();
        return std::make_unique<TFlatSizeGraphic>();
    };
    std::unique_ptr<TSubFlatGraphic> item = make();
    item->SetPalette(palette);
    // Our own data wins over a picture offered beside it.
    if (!mip && !flat) {
        auto bmp = c.GetBitmap();
        if (!bmp)
            throw EDappenError(errorText);
        bmp->Palette.reset();
        // With neither own format present, make() built a TFlatSizeGraphic, and this cast relies
        // on that.
        auto* f = static_cast<TFlatGraphic*>(item.get());
        f->SetFromBitmap(*bmp);
        // DiscardBitmapOnPaste drops the pasted item's display copy right after conversion.
        if (MainFormProperties && MainFormProperties->DiscardBitmapOnPaste)
            f->DisplayBitmap.reset();
    } else {
        auto data = c.GetData(mip ? cfMipMapGraphic : cfFlatSizeGraphic);
        if (!data)
            throw EDappenError(errorText);
        // The clipboard's colours go into a palette of the picture's own: loaded straight into the
        // item they would overwrite the palette that the browser and the other items share.
        std::unique_ptr<TSubFlatGraphic> picture = make();
        picture->LoadFromClipboardFormat(*data);
        item->Assign(*picture);
    }
    // Set again after Assign so the item ends up holding the caller's palette, whatever Assign
    // took from the picture.
    item->SetPalette(palette);
    return item;
}

std::unique_ptr<TSubFlatGraphic> CopyItem(const TSubFlatGraphic& item)
{
    std::unique_ptr<TSubFlatGraphic> copy;
    // The exact class name picks the copy's type, so the copy is the same kind as the original;
    // TBrokenGraphic and any other class throw.
    const std::string cls = item.ClassName();
    if (cls == "TMipMapGraphic")
        copy = std::make_unique<TMipMapGraphic>();
    else if (cls == "TFlatSizeGraphic")
        copy = std::make_unique<TFlatSizeGraphic>();
    else if (cls == "TFlatGraphic")
        copy = std::make_unique<TFlatGraphic>();
    else if (cls == "TPaletteGraphic")
        copy = std::make_unique<TPaletteGraphic>();
    else
        throw EDappenError("Can't copy an item of type " + cls);
    copy->Assign(item);
    return copy;
}

// ---- TDrawGrid ----

TDrawGrid::TDrawGrid(TFormBrowser* owner, QWidget* parent) : QAbstractScrollArea(parent), owner_(owner)
{
    // No horizontal scrolling, because LayoutGrid fits the columns to the viewport width. The
    // viewport also accepts drops, since a scroll area's drag events arrive there.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

int TDrawGrid::ClientWidth() const
{
    return viewport()->width();
}

void TDrawGrid::UpdateScroll()
{
    // With 10 rows of 100 pixels in a 350-pixel viewport, the bar ranges over 0 to 650.
    const int total = RowCount * DefaultRowHeight;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(DefaultRowHeight);
    viewport()->update();
}

QRect TDrawGrid::CellRect(int col, int row) const
{
    // Only the vertical position is scrolled; x is the column times the column width.
    return QRect(col * DefaultColWidth, row * DefaultRowHeight - verticalScrollBar()->value(), DefaultColWidth,
                 DefaultRowHeight);
}

bool TDrawGrid::SelectCell(int col, int row)
{
    // A refused cell leaves the focus as it was and returns false. With ColCount 4 and 10 items,
    // cell (3, 2) is index 11 and is refused.
    if (col < 0 || row < 0 || col >= ColCount || row >= RowCount)
        return false;
    const int index = row * ColCount + col;
    if (!owner_->Items || index >= owner_->Items->Count())
        return false;
    Col = col;
    Row = row;
    // Keep the focused cell in view.
    const int top = row * DefaultRowHeight;
    QScrollBar* sb = verticalScrollBar();
    if (top < sb->value())
        sb->setValue(top);
    else if (top + DefaultRowHeight > sb->value() + viewport()->height())
        sb->setValue(top + DefaultRowHeight - viewport()->height());
    viewport()->update();
    owner_->UpdateActions();
    return true;
}

void TDrawGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Color);
    // The max(1, ...) guards against division by zero before LayoutGrid has set a row height; rows
    // that start below the viewport stop the loop.
    const int first = verticalScrollBar()->value() / std::max(1, DefaultRowHeight);
    for (int r = first; r < RowCount; ++r) {
        if (CellRect(0, r).top() > viewport()->height())
            break;
        for (int c = 0; c < ColCount; ++c)
            owner_->DrawCell(p, c, r, CellRect(c, r));
    }
}

void TDrawGrid::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    const QPoint pos = e->position().toPoint();
    const int col = pos.x() / std::max(1, DefaultColWidth);
    const int row = (pos.y() + verticalScrollBar()->value()) / std::max(1, DefaultRowHeight);
    // A click on an empty cell leaves the previous focus in place.
    SelectCell(col, row);
    owner_->UpdateActions();
    // A drag can start only when bit 7 (the copy actions) is enabled.
    if (e->button() == Qt::LeftButton && Bit(owner_->EnabledActions, 7)) {
        dragArmed_ = true;
        pressPos_ = pos;
    }
    if (e->button() == Qt::RightButton && owner_->PopupMenu1)
        owner_->PopupMenu1->popup(e->globalPosition().toPoint());
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* e)
{
    // Dragging starts once the mouse has moved a little, not at the press.
    if (!dragArmed_ || (e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragArmed_ = false;
    // exec blocks until the drop is over, so DragSource is valid for the whole drop and cleared
    // afterwards; the MIME data is an empty marker of the browser's own type.
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(DragMime, QByteArray());
    drag->setMimeData(mime);
    DragSource = owner_;
    drag->exec(Qt::CopyAction);
    DragSource = nullptr;
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent*)
{
    dragArmed_ = false;
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click arrives as this event alone.
    const QPoint pos = e->position().toPoint();
    SelectCell(pos.x() / std::max(1, DefaultColWidth),
               (pos.y() + verticalScrollBar()->value()) / std::max(1, DefaultRowHeight));
    if (Bit(owner_->EnabledActions, 10))
        Guarded([this] { owner_->EditViewDetailedClick(); });
}

void TDrawGrid::keyPressEvent(QKeyEvent* e)
{
    // With no focus, moves start from cell (0, 0): Down then goes to (0, 1).
    int c = Col < 0 ? 0 : Col, r = Row < 0 ? 0 : Row;
    switch (e->key()) {
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Home: c = 0; r = 0; break;
    case Qt::Key_PageUp: r -= std::max(1, viewport()->height() / std::max(1, DefaultRowHeight)); break;
    case Qt::Key_PageDown: r += std::max(1, viewport()->height() / std::max(1, DefaultRowHeight)); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Bit(owner_->EnabledActions, 10))
            Guarded([this] { owner_->EditViewDetailedClick(); });
        return;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    // Columns are clamped and rows only held at 0 or more; a row past the last is refused by
    // SelectCell, so PageDown near the end leaves the focus where it was.
    SelectCell(std::clamp(c, 0, ColCount - 1), std::max(0, r));
}

void TDrawGrid::keyReleaseEvent(QKeyEvent* e)
{
    // Refreshes action state after each key, so paste follows a clipboard changed by a shortcut
    // such as Ctrl+C.
    owner_->UpdateActions();
    QAbstractScrollArea::keyReleaseEvent(e);
}

void TDrawGrid::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The column count depends on the viewport width, so every resize lays the grid out again.
    owner_->LayoutGrid();
}

void TDrawGrid::dragEnterEvent(QDragEnterEvent* e)
{
    // Only the browser's own marker from another browser that accepts drops is taken.
    if (e->mimeData()->hasFormat(DragMime) && owner_->AcceptsDropFrom(DragSource))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TDrawGrid::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasFormat(DragMime) && owner_->AcceptsDropFrom(DragSource))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TDrawGrid::dropEvent(QDropEvent* e)
{
    // Rechecked at the drop itself, since acceptance can change while the drag is in progress.
    if (!DragSource || !owner_->AcceptsDropFrom(DragSource)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    TFormBrowser* source = DragSource;
    Guarded([&] { owner_->DropFrom(*source); });
}

// ---- TFormBrowser ----

TFormBrowser::TFormBrowser(QWidget* parent) : QWidget(parent)
{
    setObjectName("FormBrowser");
    // Closing does not delete the widget.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Without a grid (an empty library) the window itself takes the keys when it is activated,
    // or its short cuts would reach no one.
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(250, 240);
    resize(400, 300);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The grid stays hidden and disabled until SetLibFile gives the window a library.
    DrawGrid1 = new TDrawGrid(this, this);
    DrawGrid1->setObjectName("DrawGrid1");
    DrawGrid1->setEnabled(false);
    DrawGrid1->hide();
    lay->addWidget(DrawGrid1, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setToolTip("Information bar");
    StatusBar->setStatusTip("Displays number of items, modified status and information about the focused item");
    Count = new QLabel(StatusBar);
    Count->setObjectName("Count");
    Count->setAlignment(Qt::AlignCenter);
    Count->setMinimumWidth(40);
    ModifiedPanel = new QLabel(StatusBar);
    ModifiedPanel->setObjectName("Modified");
    ModifiedPanel->setMinimumWidth(60);
    SelectInfo = new QLabel(StatusBar);
    SelectInfo->setObjectName("SelectInfo");
    // Room for the longest it shows: a kind of item and the largest size.
    SelectInfo->setMinimumWidth(SelectInfo->fontMetrics().horizontalAdvance("Console graphic (2048,2048)") + 8);
    StatusBar->addWidget(Count);
    StatusBar->addWidget(ModifiedPanel);
    StatusBar->addWidget(SelectInfo, 1);
    lay->addWidget(StatusBar);

    // An action with a shortcut is also added to the browser, so that with
    // WidgetWithChildrenShortcut the key works while focus is anywhere inside this window.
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
    FileMenu = new QMenu("&File", this);
    FileMenu->setObjectName("FileMenu");
    QAction* newWad = item(FileMenu, "&New wad", "Create a new wad file", "FileNew");
    QAction* open = item(FileMenu, "&Open...", "Open an existing file", "FileOpen");
    QAction* saveWs = item(FileMenu, "Save Browser &Workspace", "", "FileSaveWorkspace");
    FileMenu->addSeparator();
    FileSave = item(FileMenu, "&Save", "Save this file", "FileSave", QKeySequence("Ctrl+S"));
    FileSaveAs = item(FileMenu, "Save &As...", "Save this file using another name", "FileSaveAs");
    FileClose = item(FileMenu, "&Close", "Close this browser window", "FileClose");
    FileMenu->addSeparator();
    QAction* exitItem = item(FileMenu, "E&xit", "Exit Furlo", "FileExit");

    EditEntryMenu = new QMenu(" &Edit", this);
    EditEntryMenu->setObjectName("EditEntryMenu");
    EditCut = item(EditEntryMenu, "Cu&t", "Cut this item to the clipboard in native format (Ctrl+X)", "EditCut",
                   QKeySequence("Ctrl+X"));
    EditCopy = item(EditEntryMenu, "&Copy", "Copy the focused item to the clipboard in native format (Ctrl+C)",
                    "EditCopy", QKeySequence("Ctrl+C"));
    EditPaste = item(EditEntryMenu, "&Paste", "Paste from the clipboard as new item (Ctrl+V)", "EditPaste",
                     QKeySequence("Ctrl+V"));
    EditDelete = item(EditEntryMenu, "&Delete", "Delete the focused item", "EditDelete");
    EditViewDetailed = item(EditEntryMenu, "&View Detailed",
                            "View the selected graphic (allow for additional operations)", "EditViewDetailed",
                            QKeySequence("Ctrl+O"));
    EditEntryMenu->addSeparator();
    EditNew = item(EditEntryMenu, "&New item...", "Creates a new item (Ctrl+N)", "EditNew", QKeySequence("Ctrl+N"));
    EditLoad = item(EditEntryMenu, "&Load...", "Load a graphic from a file as a new item", "EditLoad");
    EditSaveAs = item(EditEntryMenu, "Save &As...", "Save the focused item to a file", "EditSaveAs");
    EditImport = item(EditEntryMenu, "&Import...", "Not supported.", "EditImport");
    EditImport->setVisible(false);
    EditImport->setEnabled(false);
    EditRename = item(EditEntryMenu, "&Rename", "Rename the focused item", "EditRename");
    BlankMenu = new QMenu(QString(), this);
    BlankMenu->setObjectName("BlankMenu");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    pu_EditCut = item(PopupMenu1, "Cu&t", "Cut the graphic to the clipboard in native format", "pu_EditCut");
    pu_EditCopy = item(PopupMenu1, "&Copy", "Copy the graphic to the clipboard in native format", "pu_EditCopy");
    pu_EditPaste = item(PopupMenu1, "&Paste", "Paste graphic from the clipboard", "pu_EditPaste");
    PopupMenu1->addSeparator();
    pu_EditViewDetailed = item(PopupMenu1, "&View Detailed",
                               "View the selected graphic (allow for additional operations)", "pu_EditViewDetailed");

    // EnableBit switches every action bound to a bit, so a menu command and its popup copy always
    // share one state.
    Bind(1, FileMenu->menuAction());
    Bind(2, FileSave);
    Bind(3, FileSaveAs);
    Bind(4, FileClose);
    Bind(5, EditEntryMenu->menuAction());
    Bind(6, EditCut);
    Bind(6, pu_EditCut);
    Bind(7, EditCopy);
    Bind(7, pu_EditCopy);
    Bind(8, EditPaste);
    Bind(8, pu_EditPaste);
    Bind(9, EditNew);
    Bind(10, EditViewDetailed);
    Bind(10, pu_EditViewDetailed);
    Bind(11, EditImport);
    Bind(12, EditSaveAs);
    Bind(13, EditDelete);
    Bind(14, EditLoad);
    Bind(15, EditRename);

    auto on = [this](QAction* a, void (TFormBrowser::*handler)()) {
        // Each handler runs inside Guarded, and the handler is captured by value so the connection
        // keeps it.
        connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    connect(newWad, &QAction::triggered, this, [] {
        if (MainForm)
            Guarded([] { MainForm->NewWadClick(); });
    });
    connect(open, &QAction::triggered, this, [] {
        if (MainForm)
            Guarded([] { MainForm->FileOpenClick(); });
    });
    connect(exitItem, &QAction::triggered, this, [] {
        if (MainForm)
            MainForm->FileExitClick();
    });
    on(saveWs, &TFormBrowser::SaveWorkspaceClick);
    on(FileSave, &TFormBrowser::FileSaveClick);
    on(FileSaveAs, &TFormBrowser::FileSaveAsClick);
    // CloseWindow closes the MDI frame when there is one, not just this widget inside it.
    connect(FileClose, &QAction::triggered, this, [this] { CloseWindow(); });
    on(EditCut, &TFormBrowser::EditCutClick);
    on(pu_EditCut, &TFormBrowser::EditCutClick);
    on(EditCopy, &TFormBrowser::EditCopyClick);
    on(pu_EditCopy, &TFormBrowser::EditCopyClick);
    on(EditPaste, &TFormBrowser::EditPasteClick);
    on(pu_EditPaste, &TFormBrowser::EditPasteClick);
    on(EditDelete, &TFormBrowser::EditDeleteClick);
    on(EditViewDetailed, &TFormBrowser::EditViewDetailedClick);
    on(pu_EditViewDetailed, &TFormBrowser::EditViewDetailedClick);
    on(EditNew, &TFormBrowser::EditNewClick);
    on(EditLoad, &TFormBrowser::EditLoadClick);
    on(EditSaveAs, &TFormBrowser::EditSaveAsClick);
    on(EditRename, &TFormBrowser::EditRenameClick);

    // FormCreate
    HasFileName = false;
    FileName = "Unnamed.wad";
    setWindowTitle("Unnamed.wad");
    if (BrowserProperties)
        Settings = *BrowserProperties;
    DrawGrid1->Color = ColorFromStored(Settings.BackGroundColor);
    const QFontMetrics fm(DrawGrid1->font());
    // The width of this sample caption is the smallest column width LayoutGrid allows.
    CaptionWidth = fm.horizontalAdvance("MMMMMMMiiiiiiiql");
    CaptionHeight = fm.height();
    // SetActions only switches bits whose state changes, so starting with every bit on makes it
    // disable each action outside the wanted set.
    EnabledActions = AllActions;
    DisabledActions = StartDisabled;
    SetActions(AllActions & ~0x81C0u);
    Modified = true;
    SetModified(false);
    SavedCaption = windowTitle();
    // -1 in both means no cell has the focus.
    DrawGrid1->Col = DrawGrid1->Row = -1;
}

TFormBrowser::~TFormBrowser()
{
    // Drops this browser's hold on the palette; the items may hold it as well.
    TMy256Palette::Release(Palette);
    Palette = nullptr;
    Items.reset();
    EntryInfos.reset();
    LibFile.reset();
    // Editors that outlive the browser lose their link to it, so they do not call back into a
    // deleted window.
    for (TfEditorForm* e : Editors)
        e->OwnerBrowser = nullptr;
    Editors.clear();
    ReportStatus("Browser window closed");
}

QList<QMenu*> TFormBrowser::MergedMenus() const
{
    return {FileMenu, EditEntryMenu, BlankMenu};
}

void TFormBrowser::ReportStatus(const std::string& text)
{
    if (MainForm)
        MainForm->ShowStatus(text);
}

void TFormBrowser::CloseWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TFormBrowser::EnableBit(int bit, bool on)
{
    // A bit with no bound actions is ignored.
    auto it = actionBits_.find(bit);
    if (it == actionBits_.end())
        return;
    for (QAction* a : it->second)
        a->setEnabled(on);
}

void TFormBrowser::SetActions(std::uint32_t wanted)
{
    // DisabledActions always wins over the wanted set. If bit 8 is on now and the wanted set lacks
    // it, both paste actions are disabled and bit 8 is cleared.
    const std::uint32_t allowed = wanted & ~DisabledActions;
    for (int bit = 0; bit < 32; ++bit)
        if (Bit(EnabledActions, bit) && !Bit(allowed, bit))
            EnableBit(bit, false);
    for (int bit = 0; bit < 32; ++bit)
        if (Bit(allowed, bit) && !Bit(EnabledActions, bit))
            EnableBit(bit, true);
    EnabledActions = allowed;
    // The toolbar receives bits 2, 9, 6, 7, 8 and 10 in that order.
    if (MainForm)
        MainForm->UpdateToolBar(this, {Bit(allowed, 2), Bit(allowed, 9), Bit(allowed, 6), Bit(allowed, 7),
                                       Bit(allowed, 8), Bit(allowed, 10)});
}

void TFormBrowser::SetModified(bool flag)
{
    if (flag) {
        // Bit 2 is the Save action, so Save is enabled only while there are changes.
        SetActions(EnabledActions | (1u << 2));
        ModifiedPanel->setText("Modified");
    } else {
        SetActions(EnabledActions & ~(1u << 2));
        ModifiedPanel->setText(QString());
    }
    Modified = flag;
}

void TFormBrowser::SetPalette(TMy256Palette* palette)
{
    // AddRef comes before Release, so passing the palette already held does not free it; a null
    // palette is allowed.
    if (palette)
        palette->AddRef();
    TMy256Palette::Release(Palette);
    Palette = palette;
    if (Items)
        for (TSubFlatGraphic* item : *Items)
            item->SetPalette(Palette);
    DrawGrid1->viewport()->update();
}

void TFormBrowser::SetLibFile(std::unique_ptr<TLibFile> library)
{
    // A library can be set only once per window; a null one changes nothing.
    if (LibFile)
        throw EDappenError("TFormBrowser.SetLibFile called, value already assigned");
    if (!library)
        return;
    Items.reset();
    EntryInfos.reset();
    setWindowTitle(SavedCaption);
    LibFile = std::move(library);
    const TLibFileCapabilities caps = LibFile->Capabilities();
    // Browsing needs the entry directory and a way to read each entry's data, either streams or
    // export; without them the window closes.
    if (!caps.Contains(lcDirectory) || (!caps.Contains(lcEntryStream) && !caps.Contains(lcExportEntry))) {
        ShowMessage("The supplied library file does not contain directory information\n\rThis is required for "
                    "Dappen to browse the contents");
        CloseWindow();
        return;
    }
    FillListsFromWadFile();
    // Each capability frees its group of bits from the start mask; the bits never freed stay
    // disabled for this window's life.
    std::uint32_t disabled = StartDisabled;
    if (caps.Contains(lcWriteFile))
        disabled &= ~0x14u;
    if (caps.Contains(lcSaveToFile))
        disabled &= ~0x1Cu;
    if (caps.Contains(lcRemove))
        disabled &= ~0x2040u;
    if (caps.Contains(lcAdd))
        disabled &= ~0x14B00u;
    if (caps.Contains(lcReplace))
        disabled &= ~0x400u;
    if (caps.Contains(lcRename))
        disabled &= ~0x8000u;
    DisabledActions = disabled;
    // Asks for every start bit; SetActions leaves those still in DisabledActions off.
    SetActions(EnabledActions | StartDisabled);
    DrawGrid1->setEnabled(true);
    DrawGrid1->show();
    LayoutGrid();
    UpdateActions();
    SetModified(false);
}

void TFormBrowser::FillListsFromWadFile()
{
    if (!LibFile)
        throw EDappenError("TFormBrowser.FillListsFromWadFile error : No lib file assigned");
    // Both lists are rebuilt together, so their indexes match the library's entries.
    Items.reset();
    EntryInfos.reset();
    Items = std::make_unique<TMyList<TSubFlatGraphic>>();
    const TLibFileCapabilities caps = LibFile->Capabilities();
    const bool streams = caps.Contains(lcEntryStream);
    if (!streams && !caps.Contains(lcExportEntry))
        throw EDappenError("Error : The supplied library file does not support exporting.");
    // The entry's data at position 0; exported copies are kept in `holder`.
    auto entryData = [&](int index, std::unique_ptr<TMemoryStream>& holder) -> TMemoryStream* {
        // A library stream belongs to the library and is rewound before use; an exported copy is
        // owned by holder and lives only as long as it.
        if (streams) {
            TMemoryStream* s = LibFile->GetEntryStreamAt(index);
            if (s)
                s->SetPosition(0);
            return s;
        }
        holder = std::make_unique<TMemoryStream>();
        LibFile->ExportEntry(EntryInfos->Items(index)->Id, *holder);
        holder->SetPosition(0);
        return holder.get();
    };
    try {
        EntryInfos = LibFile->GetEntryList();
        // Without an entry list the browser keeps an empty Items and a null EntryInfos.
        if (!EntryInfos)
            return;
        // UseWadPalette 0 never looks for a palette entry, 1 takes the first one without asking,
        // and any other value asks about each. Answering No moves on to the next palette entry.
        if (Settings.UseWadPalette != 0) {
            for (int i = 0; i < EntryInfos->Count(); ++i) {
                if (EntryInfos->Items(i)->TypeCode != etPalette)
                    continue;
                if (Settings.UseWadPalette != 1 &&
                    MessageDlg("The file contains a palette item. Would you like to use this for the color "
                               "information?",
                               plat::PromptButtons::YesNo) != plat::PromptAnswer::Yes)
                    continue;
                std::unique_ptr<TMemoryStream> holder;
                TMemoryStream* s = entryData(i, holder);
                if (!s)
                    break;
                // A palette entry that cannot be read leaves the default palette; the archive
                // still opens.
                TPaletteGraphic temp;
                try {
                    temp.LoadFromStream(*s);
                } catch (const EDappenError& e) {
                    ShowMessage("The palette item \"" + EntryInfos->Items(i)->Id +
                                "\" of this file cannot be read: " + e.what() + MsgBreak +
                                "Dappen shows the file with the default palette instead.");
                    break;
                }
                // SetPalette adds a holder, so the palette outlives temp.
                SetPalette(temp.GetPalette());
                break;
            }
        }
        for (int i = 0; i < EntryInfos->Count(); ++i) {
            TLibFileEntryInfo* info = EntryInfos->Items(i);
            std::unique_ptr<TSubFlatGraphic> item = CreateGraphicForTypeCode(info->TypeCode);
            // Only a TFlatGraphic item of the console picture type asks for its size; the entry's
            // byte size, when known, is shown to help guess it.
            if (auto* flat = dynamic_cast<TFlatGraphic*>(item.get()); flat && info->TypeCode == etConsolePicture) {
                // A console picture stores no size: the user gives it.
                TfGuessSizeOfGraphic dlg(this);
                dlg.SetCName(info->Id);
                if (info->Size > 0)
                    dlg.SetCByteSize(info->Size);
                RunModal(dlg);
                flat->SetWidth(dlg.CWidth());
                flat->SetHeight(dlg.CHeight());
            } else if (auto* mip = dynamic_cast<TMipMapGraphic*>(item.get())) {
                // Mip textures show only their main level in the grid.
                mip->ShowMainOnly();
            }
            // Each item gets the browser's palette before its data is loaded.
            item->SetPalette(Palette);
            try {
                std::unique_ptr<TMemoryStream> holder;
                TMemoryStream* s = entryData(i, holder);
                if (!s)
                    throw EDappenError("no data");
                item->LoadFromStream(*s);
            } catch (const std::exception&) {
                // An entry that cannot be read shows as broken; the others still open.
                item = std::make_unique<TBrokenGraphic>();
                item->SetPalette(Palette);
            }
            Items->Add(std::move(item));
            // Reports progress once per entry, numbered from 1.
            ReportStatus("Build item " + std::to_string(i + 1));
        }
    } catch (...) {
        // On any failure both lists are dropped together, so they never differ in length.
        Items.reset();
        EntryInfos.reset();
        throw;
    }
}

void TFormBrowser::LayoutGrid()
{
    // Example: a 64 x 64 display with a 90-pixel caption width and a 15-pixel caption height gives
    // 94 x 83 cells. A 400-pixel viewport then holds 4 columns, and 10 entries need 3 rows.
    int w = Settings.DisplayGraphicWidth;
    int h = Settings.DisplayGraphicHeight;
    if (w < CaptionWidth)
        w = CaptionWidth;
    h += CaptionHeight;
    w += 4;
    h += 4;
    DrawGrid1->DefaultColWidth = w;
    DrawGrid1->DefaultRowHeight = h;
    int cols = std::max(1, DrawGrid1->ClientWidth() / std::max(1, w));
    int rows = 1;
    const int count = EntryInfos ? EntryInfos->Count() : 0;
    if (count > 0) {
        Count->setText(QString::number(count));
        // Fewer entries than fit in a row gives one row with exactly that many columns.
        if (count < cols) {
            cols = count;
            rows = 1;
        } else {
            rows = count / cols + (count % cols ? 1 : 0);
        }
    } else if (EntryInfos) {
        Count->setText("0");
    }
    // An empty library still gets a 1 x 1 grid, so the index arithmetic always has a column count
    // of at least 1.
    DrawGrid1->ColCount = std::max(1, cols);
    DrawGrid1->RowCount = std::max(1, rows);
    // A focus on a cell that no longer holds an entry is dropped.
    if (SelectedIndex() < 0)
        DrawGrid1->Col = DrawGrid1->Row = -1;
    DrawGrid1->UpdateScroll();
}

QRect TFormBrowser::FitRect(int width, int height, const QRect& rect) const
{
    // An empty picture gets an empty rect at the corner, which avoids dividing by zero.
    if (width <= 0 || height <= 0)
        return QRect(rect.topLeft(), QSize(0, 0));
    // Scale to fit, capped at the zoom setting, then centre. Example: 32 x 16 in a 100 x 100 cell
    // with the cap at 2 scales by 2, not 3.125, giving 64 x 32 at offset (18, 34).
    double scale = std::min(double(rect.width()) / width, double(rect.height()) / height);
    scale = std::min(scale, double(Settings.DisplayMaxZoomFactor));
    const int dw = int(std::nearbyint(width * scale));
    const int dh = int(std::nearbyint(height * scale));
    const int left = rect.left() + (rect.width() - dw) / 2;
    const int top = rect.top() + (rect.height() - dh) / 2;
    return QRect(left, top, dw, dh);
}

void TFormBrowser::DrawCell(QPainter& painter, int col, int row, const QRect& rect)
{
    if (!Items || Items->Count() == 0)
        return;
    // Cells are numbered row by row, the same way as SelectedIndex and SelectIndex.
    const int index = row * DrawGrid1->ColCount + col;
    if (index >= Items->Count() || !EntryInfos || index >= EntryInfos->Count()) {
        painter.fillRect(rect, DrawGrid1->Color);
        return;
    }
    const bool focused = col == DrawGrid1->Col && row == DrawGrid1->Row;
    if (focused)
        painter.fillRect(rect, palette().color(QPalette::Highlight));
    // A 2-pixel margin around the picture, with the caption height kept free below it.
    const QRect pic(rect.left() + 2, rect.top() + 2, rect.width() - 4, rect.height() - 4 - CaptionHeight);
    TSubFlatGraphic* item = Items->Items(index);
    const QRect fit = FitRect(item->GetWidth(), item->GetHeight(), pic);
    TQtCanvas canvas(painter);
    try {
        item->Draw(canvas, TRect{fit.left(), fit.top(), fit.left() + fit.width(), fit.top() + fit.height()});
    } catch (const std::exception&) {
        // A picture that cannot draw leaves its cell empty; painting must go on.
    }
    const QString id = QString::fromLocal8Bit(EntryInfos->Items(index)->Id.c_str());
    const QFontMetrics fm(DrawGrid1->font());
    const int tw = fm.horizontalAdvance(id);
    painter.setPen(focused ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
    // The caption is centred on the cell just below the picture; it may be wider than the cell and
    // overflow.
    painter.drawText(QRect(rect.left() + (rect.width() - tw) / 2, pic.bottom() + 1, tw + 1, CaptionHeight),
                     Qt::AlignLeft | Qt::AlignTop, id);
}

int TFormBrowser::SelectedIndex() const
{
    // -1 when nothing has the focus or the focused cell lies beyond either list.
    if (DrawGrid1->Col < 0 || DrawGrid1->Row < 0 || !Items)
        return -1;
    const int index = DrawGrid1->Row * DrawGrid1->ColCount + DrawGrid1->Col;
    if (index >= Items->Count() || !EntryInfos || index >= EntryInfos->Count())
        return -1;
    return index;
}

TLibFileEntryInfo* TFormBrowser::SelectedInfo() const
{
    const int i = SelectedIndex();
    return i < 0 ? nullptr : EntryInfos->Items(i);
}

TSubFlatGraphic* TFormBrowser::SelectedItem() const
{
    const int i = SelectedIndex();
    return i < 0 ? nullptr : Items->Items(i);
}

bool TFormBrowser::SelectIndex(int index)
{
    if (index < 0)
        return false;
    // Uses the current column count: with 4 columns, index 9 is column 1, row 2.
    return DrawGrid1->SelectCell(index % DrawGrid1->ColCount, index / DrawGrid1->ColCount);
}

int TFormBrowser::IndexOfId(const std::string& id) const
{
    if (!EntryInfos)
        return -1;
    for (int i = 0; i < EntryInfos->Count(); ++i)
        if (EntryInfos->Items(i)->Id == id)
            return i;
    return -1;
}

TfEditorForm* TFormBrowser::EditorFor(int index) const
{
    if (index < 0)
        return nullptr;
    // At most one editor per entry; a negative index never matches.
    for (TfEditorForm* e : Editors)
        if (e->EntryIndex == index)
            return e;
    return nullptr;
}

void TFormBrowser::UpdateActions()
{
    std::uint32_t wanted = EnabledActions;
    // Paste (bit 8) follows what the clipboard offers.
    if (ClipboardOffersItem())
        wanted |= 1u << 8;
    else
        wanted &= ~(1u << 8);
    TSubFlatGraphic* item = SelectedItem();
    TLibFileEntryInfo* info = SelectedInfo();
    if (item && info) {
        const std::string name = TMainDataModule::TypeName(item);
        if (name == "Unknown" || name == "Unassigned") {
            SelectInfo->clear();
        } else {
            SelectInfo->setText(QString::fromStdString(name + " (" + std::to_string(item->Width) + "," +
                                                       std::to_string(item->Height) + ")"));
        }
        // 0xB400 is bits 10, 12, 13 and 15, the view detailed, save as, delete and rename actions.
        wanted |= 0xB400u;
        if (EditorFor(SelectedIndex()))
            wanted &= ~0xA000u;
        const bool copyable = dynamic_cast<TFlatSizeGraphic*>(item) || dynamic_cast<TMipMapGraphic*>(item) ||
                              dynamic_cast<TPaletteGraphic*>(item);
        // 0xC0 is bits 6 and 7, cut and copy, offered only for item kinds CopyItem can build.
        if (copyable)
            wanted |= 0xC0u;
        else
            wanted &= ~0xC0u;
        // A palette entry cannot be opened in an editor.
        if (dynamic_cast<TPaletteGraphic*>(item))
            wanted &= ~(1u << 10);
    } else {
        SelectInfo->clear();
        wanted &= ~0xB400u;
        wanted &= ~0xC0u;
    }
    SetActions(wanted);
}

void TFormBrowser::FormActivate()
{
    UpdateActions();
}

void TFormBrowser::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    UpdateActions();
    // A maximised or minimised child is shown again by its frame; restoring then would undo it.
    if (!restored_ && MainForm && MainForm->WinRestorer) {
        restored_ = true;
        Guarded([this] { MainForm->WinRestorer->RestoreWindow(*this, wrDefault); });
    }
}

void TFormBrowser::closeEvent(QCloseEvent* e)
{
    // closeAnswered_ lets a caller that has already asked skip the question for one close; the
    // flag is reset every time.
    const bool answered = closeAnswered_;
    closeAnswered_ = false;
    if (!answered && !CloseQuery()) {
        e->ignore();
        return;
    }
    // Once the close is accepted, Modified is cleared so nothing asks about these changes again.
    Modified = false;
    ReportStatus("Closing browser window");
    e->accept();
}

bool TFormBrowser::CloseQuery()
{
    // Editors of this browser close first; one that refuses keeps the browser open.
    for (TfEditorForm* ed : QList<TfEditorForm*>(Editors)) {
        QPointer<TfEditorForm> guard(ed);
        ed->CloseWindow();
        if (guard && Editors.contains(ed))
            return false;
    }
    if (Modified) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        const auto answer = MessageDlg("Save changes to " + plat::extractFileName(FileName) + "?",
                                       plat::PromptButtons::YesNoCancel);
        if (answer == plat::PromptAnswer::Cancel)
            return false;
        if (answer == plat::PromptAnswer::Yes) {
            bool saved = false;
            Guarded([&] {
                FileSaveClick();
                // Only a cleared Modified counts as saved: a Save As that the user cancels leaves
                // it set.
                saved = !Modified;
            });
            // A save that failed or was cancelled keeps the window and its changes.
            if (!saved)
                return false;
        }
        // No: the changes go with the window; until it closes they stay marked, since the
        // program's close may still be called off by a later question.
    }
    return true;
}

void TFormBrowser::SetFileName(const std::string& name)
{
    // The same name does nothing, and HasFileName is not set in that case.
    if (name == FileName)
        return;
    FileExt = plat::extractFileExt(name);
    setWindowTitle(QString::fromLocal8Bit(plat::extractFileName(name).c_str()));
    FileName = name;
    // Open editors show the library's new title.
    for (TfEditorForm* e : Editors)
        e->SetLibName(windowTitle().toLocal8Bit().toStdString());
    HasFileName = true;
}

bool TFormBrowser::UpdateFromEditor(TfEditorForm* editor)
{
    // An editor this browser does not know returns false without changing anything.
    if (!Editors.contains(editor))
        return false;
    // The browser stores its own copy, so the editor keeps the graphic it is working on.
    ReplaceGraphic(editor->EntryIndex, CopyItem(editor->GetMyGraphic()));
    UpdateActions();
    return true;
}

bool TFormBrowser::RemoveEditor(TfEditorForm* editor)
{
    return Editors.removeAll(editor) > 0;
}

void TFormBrowser::SaveWorkspaceClick()
{
    if (MainForm && MainForm->WinRestorer)
        MainForm->WinRestorer->SaveWindow(*this, wrDefault);
}

// ---- operations on entries ----

void TFormBrowser::AddEntry(std::unique_ptr<TSubFlatGraphic> item, std::string id)
{
    // Needs a library and both lists; AddEntry never creates them.
    if (!LibFile || !Items || !EntryInfos)
        throw EDappenError("TFormBrowser.AddEntry error : No lib file assigned");
    // The id as the library will store it (blanks, length), so that one that only differs from
    // an entry beyond its 16th byte gets the fallback name too.
    TLibInternalDirFile::NormalizeId(id);
    // A taken name is replaced by the first free one of "Unnamed", "Unnamed1", "Unnamed2" and so
    // on.
    if (LibFile->EntryExists(id)) {
        id = "Unnamed";
        for (int n = 1; LibFile->EntryExists(id); ++n)
            id = "Unnamed" + std::to_string(n);
    }
    if (!IsAddableItem(item.get()))
        throw EDappenError("TFormBrowser.AddEntry error : Can't add entry of type " +
                           (item ? item->ClassName() : std::string("nil")));
    if (auto* mip = dynamic_cast<TMipMapGraphic*>(item.get()))
        mip->ShowMainOnly();
    // The user may adopt the palette's colours for the whole browser; palette entries are always
    // stored raw.
    if (auto* pal = dynamic_cast<TPaletteGraphic*>(item.get())) {
        if (MessageDlg("Do you wish to use the color information in this palette", plat::PromptButtons::YesNo) ==
            plat::PromptAnswer::Yes)
            SetPalette(pal->GetPalette());
        pal->SetSaveFormat(1);
    }
    // The most specific class is tested first; anything else that passed IsAddableItem is stored
    // as a palette.
    std::int32_t type = etPalette;
    if (dynamic_cast<TMipMapGraphic*>(item.get()))
        type = etMipTexture;
    else if (dynamic_cast<TFlatSizeGraphic*>(item.get()))
        type = etFlatPicture;
    else if (dynamic_cast<TFlatGraphic*>(item.get()))
        type = etConsolePicture;
    bool added = false;
    std::string storedId = id;
    try {
        auto stream = std::make_unique<TMemoryStream>();
        item->SaveToStream(*stream);
        stream->SetPosition(0);
        LibFile->Add(storedId, type, std::move(stream));
        added = true;
        // The description is fetched by the same name that was passed to Add.
        auto info = LibFile->GetEntryInfo(storedId);
        if (!info)
            throw EDappenError("no info");
        EntryInfos->Add(std::move(info));
        Items->Add(std::move(item));
    } catch (...) {
        const std::string reason = CurrentReason();
        // A library that cannot remove keeps the added entry; a failing removal is ignored, so the
        // original error is the one reported.
        if (added && LibFile->Capabilities().Contains(lcRemove)) {
            try {
                LibFile->Remove(storedId);
            } catch (...) {
            }
        }
        // The lists take an entry only together, so a half step leaves at most the description.
        if (EntryInfos->Count() > Items->Count())
            delete EntryInfos->Extract(EntryInfos->Count() - 1);
        // Every failure turns into the long message, with the underlying reason appended.
        throw EDappenError(LongFailure("TFormBrowser.AddEntry", reason));
    }
    SetModified(true);
    DrawGrid1->viewport()->update();
    LayoutGrid();
}

void TFormBrowser::RenameGraphic(const std::string& oldId, const std::string& newId)
{
    // Both name checks run before the library is touched, so a refused rename changes nothing.
    if (oldId == newId)
        return;
    const int index = IndexOfId(oldId);
    if (index < 0)
        throw EDappenError("TFormBrowser.RenameGraphic error : Could not find item to rename");
    if (IndexOfId(newId) >= 0)
        throw EDappenError("TFormBrowser.RenameGraphic error : Rename would cause duplicate names");
    TLibFileEntryInfo* oldInfo = EntryInfos->Items(index);
    std::string storedId = newId;
    bool renamed = false;
    std::unique_ptr<TLibFileEntryInfo> newInfo;
    try {
        LibFile->Rename(oldId, storedId);
        renamed = true;
        newInfo = LibFile->GetEntryInfoAt(index);
        if (auto* mip = dynamic_cast<TMipMapGraphic*>(Items->Items(index))) {
            // A mip texture also carries its name inside its data, so the data is saved again
            // under the new name and the entry's description fetched anew.
            mip->SetName(storedId);
            if (LibFile->Capabilities().Contains(lcReplace)) {
                auto stream = std::make_unique<TMemoryStream>();
                mip->SaveToStream(*stream);
                stream->SetPosition(0);
                LibFile->ReplaceAt(index, oldInfo->TypeCode, std::move(stream));
                newInfo = LibFile->GetEntryInfoAt(index);
            } else {
                ShowMessage("Warning : Changes in naming may not be reflected in MipMap");
            }
        }
        if (!newInfo)
            throw EDappenError("TFormBrowser.RenameGraphic error : no info obtained from lib file.");
    } catch (...) {
        const std::string reason = CurrentReason();
        // Undoes the library rename and the picture's own name; errors while undoing are ignored.
        if (renamed) {
            try {
                std::string back = oldId;
                LibFile->Rename(storedId, back);
            } catch (...) {
            }
        }
        if (auto* mip = dynamic_cast<TMipMapGraphic*>(Items->Items(index)))
            mip->SetName(oldId);
        throw EDappenError(LongFailure("TFormBrowser.RenameGraphic", reason));
    }
    // The lists change only after every library step has succeeded.
    delete EntryInfos->Extract(index);
    EntryInfos->Insert(index, newInfo.release());
    if (TfEditorForm* e = EditorFor(index))
        e->SetId(storedId);
    DrawGrid1->viewport()->update();
    SetModified(true);
}

void TFormBrowser::ReplaceGraphic(int index, std::unique_ptr<TSubFlatGraphic> item)
{
    if (auto* mip = dynamic_cast<TMipMapGraphic*>(item.get()))
        mip->ShowMainOnly();
    // A mip texture is switched to its main level before the index is checked, so a refused call
    // still leaves that change.
    if (!EntryInfos || !Items || index < 0 || index >= EntryInfos->Count() || index >= Items->Count())
        throw EDappenError("TFormBrowser.ReplaceGraphic error : entry " + std::to_string(index + 1) + " not found.");
    // Palette items have no case here, so they cannot be replaced this way.
    std::int32_t type;
    if (dynamic_cast<TMipMapGraphic*>(item.get()))
        type = etMipTexture;
    else if (dynamic_cast<TFlatSizeGraphic*>(item.get()))
        type = etFlatPicture;
    else if (item && item->ClassName() == "TFlatGraphic")
        type = etConsolePicture;
    else
        throw EDappenError("TFormBrowser.ReplaceGraphic error : unknown type");
    auto stream = std::make_unique<TMemoryStream>();
    item->SaveToStream(*stream);
    stream->SetPosition(0);
    // The palette is set only after the data has been written.
    item->SetPalette(Palette);
    TSubFlatGraphic* newItem = item.release();
    TSubFlatGraphic* oldItem = Items->Extract(index);
    // The new item goes into the list before the library step and is taken out again if that step
    // fails.
    Items->Insert(index, newItem);
    try {
        LibFile->ReplaceAt(index, type, std::move(stream));
    } catch (...) {
        Items->Extract(index);
        Items->Insert(index, oldItem);
        delete newItem;
        throw EDappenError(LongFailure("TFormBrowser.ReplaceGraphic", CurrentReason()));
    }
    std::unique_ptr<TLibFileEntryInfo> info;
    try {
        info = LibFile->GetEntryInfoAt(index);
        if (!info)
            throw EDappenError("no info");
    } catch (...) {
        const std::string reason = CurrentReason();
        // Put the old picture back into the library and the list.
        try {
            auto old = std::make_unique<TMemoryStream>();
            oldItem->SaveToStream(*old);
            old->SetPosition(0);
            LibFile->ReplaceAt(index, EntryInfos->Items(index)->TypeCode, std::move(old));
        } catch (...) {
        }
        Items->Extract(index);
        Items->Insert(index, oldItem);
        delete newItem;
        throw EDappenError(LongFailure("TFormBrowser.ReplaceGraphic", reason));
    }
    delete EntryInfos->Extract(index);
    EntryInfos->Insert(index, info.release());
    // The old item is deleted only after both the library and the description have been updated.
    delete oldItem;
    LayoutGrid();
    SetModified(true);
}

// ---- commands ----

void TFormBrowser::EditCopyClick()
{
    TSubFlatGraphic* item = SelectedItem();
    if (!item)
        return;
    // No focus means nothing is copied. UpdateActions then lets paste follow the new clipboard.
    Clipboard().SetData(item->SaveToClipboardFormat());
    UpdateActions();
    ReportStatus("Copied item to the clipboard");
}

void TFormBrowser::EditPasteClick()
{
    auto item = ItemFromClipboard(Palette, "TFormBrowser.PasteFromClipBoard error : can't handle Clipboardformat.");
    std::string id = "Unnamed";
    // A mip texture keeps its own name as the entry name; AddEntry still picks another when that
    // name is taken.
    if (auto* mip = dynamic_cast<TMipMapGraphic*>(item.get()))
        if (!mip->GetName().empty())
            id = mip->GetName();
    AddEntry(std::move(item), id);
    UpdateActions();
    ReportStatus("Pasted item from the clipboard");
}

void TFormBrowser::EditCutClick()
{
    // If the delete is refused because an editor has the entry open, the item stays in the library
    // but is already on the clipboard.
    EditCopyClick();
    EditDeleteClick();
    ReportStatus("Cutted item to the clipboard");
}

void TFormBrowser::EditDeleteClick()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const std::string id = EntryInfos->Items(index)->Id;
    // An entry open in an editor brings that editor forward and is not deleted.
    if (TfEditorForm* e = EditorFor(index)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget()))
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        ShowMessage("You cannot delete an entry that are open for editing. Please close first");
        return;
    }
    try {
        // The library goes first; the lists change only if its removal succeeds.
        LibFile->Remove(id);
        delete EntryInfos->Extract(index);
        delete Items->Extract(index);
    } catch (...) {
        throw EDappenError(LongFailure("TFormBrowser.EditDeleteClick", CurrentReason()));
    }
    // The entries after it move up one place, and their editors with them.
    for (TfEditorForm* e : Editors)
        if (e->EntryIndex > index)
            --e->EntryIndex;
    // The focus is cleared because the same cell now shows another entry.
    DrawGrid1->Col = DrawGrid1->Row = -1;
    DrawGrid1->viewport()->update();
    LayoutGrid();
    UpdateActions();
    SetModified(true);
    ReportStatus("Deleted item");
}

void TFormBrowser::EditViewDetailedClick()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const std::string id = EntryInfos->Items(index)->Id;
    // An entry already open brings its editor forward instead of opening a second one.
    if (TfEditorForm* e = EditorFor(index)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget()))
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    TSubFlatGraphic* item = Items->Items(index);
    if (!IsEditableItem(item))
        return;
    auto* editor = new TfEditorForm(this);
    // The editor is listed before its setup, so a failed setup can find it and remove it again.
    Editors.append(editor);
    QMdiSubWindow* sub = nullptr;
    try {
        if (MainForm)
            sub = MainForm->AddChild(editor);
        editor->SetPalette(Palette);
        editor->SetLibName(windowTitle().toLocal8Bit().toStdString());
        editor->EntryIndex = index;
        editor->SetId(id);
        // The editor works on a copy; console pictures open read-only.
        auto copy = CopyItem(*item);
        const bool console = copy->ClassName() == "TFlatGraphic";
        editor->SetMyGraphic(std::move(copy));
        if (console)
            editor->SetReadOnly(true);
        editor->RefreshDisplay();
    } catch (const std::exception&) {
        // The editor goes without a message and no longer counts as open.
        Editors.removeAll(editor);
        editor->Modified = false;
        // Deleting the MDI frame also deletes the editor inside it.
        if (sub)
            delete sub;
        else
            delete editor;
    }
}

void TFormBrowser::EditNewClick()
{
    std::string id, message;
    // The status message is shown even when no item comes back.
    auto item = MainDataModule->NewItem(Palette, id, message);
    ReportStatus(message);
    if (item)
        AddEntry(std::move(item), id);
}

void TFormBrowser::EditLoadClick()
{
    std::unique_ptr<TSubFlatGraphic> item;
    std::string id, message;
    if (MainDataModule->DoFlatLoad(Palette, item, id, message)) {
        // The name is cut at its first dot: "wall.bmp" becomes "wall", and "a.b.c" becomes "a".
        const auto dot = id.find('.');
        if (dot != std::string::npos)
            id = id.substr(0, dot);
        AddEntry(std::move(item), id);
        SetModified(true);
        ReportStatus(message);
    }
}

void TFormBrowser::EditSaveAsClick()
{
    TSubFlatGraphic* item = SelectedItem();
    if (!item) {
        ShowMessage("TFormBrowser.EditSaveAsClick : didn't find any subs");
        return;
    }
    TLibFileEntryInfo* info = SelectedInfo();
    if (!info) {
        ShowMessage("TFormBrowser.EditSaveAsClick : didn't find any info");
        return;
    }
    // An entry open in an editor brings that editor forward and cannot be saved from here.
    if (TfEditorForm* e = EditorFor(SelectedIndex())) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget()))
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        ShowMessage("You cannot save an entry that are open for editing. Please close first");
        return;
    }
    if (!dynamic_cast<TFlatGraphic*>(item) && !dynamic_cast<TMipMapGraphic*>(item) &&
        !dynamic_cast<TPaletteGraphic*>(item)) {
        ShowMessage("This type of entry can not be saved");
        return;
    }
    std::string name = info->Id, message;
    const bool ok = MainDataModule->DoItemSaveAs(item, name, message);
    ReportStatus(message);
    if (ok)
        SetModified(true);
}

void TFormBrowser::EditRenameClick()
{
    TLibFileEntryInfo* info = SelectedInfo();
    if (!info)
        return;
    const std::string id = info->Id;
    std::optional<std::string> text;
    {
        // The focus-return guard lives only while the query dialog is open.
        TFocusReturn back;
        text = Hooks().InputQuery("Renaming item", "Enter new name for item", id);
    }
    // No text means the user cancelled; an empty text is refused with a message.
    if (!text)
        return;
    if (text->empty()) {
        ShowMessage("You must provide a name");
        return;
    }
    RenameGraphic(id, *text);
}

void TFormBrowser::FileSaveClick()
{
    // A browser with no file name yet goes through Save As.
    if (!HasFileName) {
        FileSaveAsClick();
        return;
    }
    {
        TWaitCursor wait;
        const TLibFileCapabilities caps = LibFile->Capabilities();
        // Saving prefers SaveToFile over WriteFile. With neither, the call throws and Modified
        // stays set.
        if (caps.Contains(lcSaveToFile))
            LibFile->SaveToFile(FileName);
        else if (caps.Contains(lcWriteFile))
            LibFile->WriteFile(FileName);
        else
            throw EDappenError(
                "TFormBrowser.FileSaveClick error : The library file does not seems to support saving?!");
    }
    SetModified(false);
    ReportStatus("Saved " + FileName);
}

void TFormBrowser::FileSaveAsClick()
{
    TWaitCursor wait;
    std::string name = FileName, message;
    // The name and the modified state change only when the Save As succeeds.
    if (MainDataModule->DoLibFileSaveAs(LibFile.get(), name, message)) {
        SetFileName(name);
        SetModified(false);
        ReportStatus("Saved " + FileName);
    }
}

bool TFormBrowser::AcceptsDropFrom(const TFormBrowser* source) const
{
    // Bit 16 has no bound action, and SetLibFile frees it only for a library with lcAdd. A browser
    // never accepts its own items.
    return source && source != this && Bit(EnabledActions, 16);
}

void TFormBrowser::DropFrom(TFormBrowser& source)
{
    if (!AcceptsDropFrom(&source))
        return;
    TSubFlatGraphic* item = source.SelectedItem();
    TLibFileEntryInfo* info = source.SelectedInfo();
    if (!item || !info || !IsAddableItem(item))
        return;
    // The focused item of the source is copied under its entry name; AddEntry renames it when that
    // name is taken here.
    AddEntry(CopyItem(*item), info->Id);
    UpdateActions();
    ReportStatus("Item dropped");
}

} // namespace dappen
