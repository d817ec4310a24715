/*
 * Builds the main MDI frame: a tool panel with the frame's own button groups plus one group for
 * browsers and one for editors, the File, Window and Help menus, and the area holding the
 * children. Activation of a child rebuilds the menu bar from the child's menus and calls the
 * child's FormActivate; the clipboard and application-state signals keep every child's paste state
 * and activation current. The frame owns the global palette that children are given and the window
 * restorer, which must exist before the first show. Opening a library loads it before any window
 * exists, and closing the frame asks every browser in turn before any of them closes.
 */
#include "texture-editor/gui/MainUnit.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "texture-editor/gui/BrowserForm.h"
#include "texture-editor/gui/DappenGui.h"
#include "texture-editor/gui/Dialogs.h"
#include "texture-editor/gui/EditorForm.h"
#include "texture-editor/gui/MainDataModuleUnit.h"
#include "texture-editor/core/LibBspFileUnit.h"
#include "texture-editor/core/LibWadFileUnit.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/strings.h"

namespace dappen {

TMainForm* MainForm = nullptr;

namespace {

// A speed button; the hint's short part is the tool tip, the long part goes to the status bar.
QToolButton* SpeedButton(QWidget* parent, const char* name, const std::string& hint, QStyle::StandardPixmap icon,
                         const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    // Text before the first '|' is the tool tip, text after it the status tip, e.g. "Cut
    // item|Click to cut…". Without a bar the whole hint serves as both.
    const auto bar = hint.find('|');
    b->setToolTip(QString::fromStdString(hint.substr(0, bar)));
    b->setStatusTip(QString::fromStdString(bar == std::string::npos ? hint : hint.substr(bar + 1)));
    // SP_CustomBase marks "no standard icon": the button then shows `text`.
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    else
        b->setText(text);
    b->setAutoRaise(true);
    // The parent must already have a layout, as ButtonGroup gives it.
    parent->layout()->addWidget(b);
    return b;
}

QWidget* ButtonGroup(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(2, 0, 2, 0);
    l->setSpacing(1);
    return w;
}

QAction* MenuItem(QMenu* menu, const QString& caption, const QString& hint, QObject* owner, const char* name = nullptr)
{
    auto* a = menu->addAction(caption);
    a->setStatusTip(hint);
    if (name)
        a->setObjectName(name);
    // The action is reparented to `owner` while the menu keeps listing it.
    a->setParent(owner);
    return a;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle(ProductTitle);
    setGeometry(211, 108, 594, 346);
    setMinimumSize(380, 240);

    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* panel = new QWidget(central);
    panel->setObjectName("ToolBarPanel");
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(2, 2, 2, 2);
    pl->setSpacing(6);
    lay->addWidget(panel);

    MainFormToolBar1 = ButtonGroup(panel, "MainFormToolBar1");
    sb_NewWadFile = SpeedButton(MainFormToolBar1, "sb_NewWadFile", "New wadfile|Click to create a new wadfile",
                                QStyle::SP_FileIcon, "");
    sb_FileOpen = SpeedButton(MainFormToolBar1, "sb_FileOpen", "Open wad file|Click to open a wad file",
                              QStyle::SP_DialogOpenButton, "");
    sb_Preference = SpeedButton(MainFormToolBar1, "sb_Preference",
                                "Program Preferences|Click to set Program Preferences or Properties",
                                QStyle::SP_FileDialogDetailedView, "");
    pl->addWidget(MainFormToolBar1);

    FormBrowserToolBar = ButtonGroup(panel, "FormBrowserToolBar");
    fb_sb_FileSave = SpeedButton(FormBrowserToolBar, "fb_sb_FileSave", "Save wad file|Click to save this wad file",
                                 QStyle::SP_DialogSaveButton, "");
    fb_sb_EditNew = SpeedButton(FormBrowserToolBar, "fb_sb_EditNew", "New item|Click to create a new item (Ctrl+N)",
                                QStyle::SP_CustomBase, "New");
    fb_sb_EditCut = SpeedButton(FormBrowserToolBar, "fb_sb_EditCut",
                                "Cut item|Click to cut item to the clipboard (Ctrl+X)", QStyle::SP_CustomBase, "Cut");
    // Cut starts disabled; UpdateToolBar later sets it from the browser's flags.
    fb_sb_EditCut->setEnabled(false);
    fb_sb_EditCopy = SpeedButton(FormBrowserToolBar, "fb_sb_EditCopy",
                                 "Copy item|Click to copy item to the clipboard in native format (Ctrl+C)",
                                 QStyle::SP_CustomBase, "Copy");
    fb_sb_EditPaste = SpeedButton(FormBrowserToolBar, "fb_sb_EditPaste",
                                  "Paste item|Click to paste an item from the clipboard (Ctrl+V)",
                                  QStyle::SP_CustomBase, "Paste");
    fb_sb_EditViewDetailed = SpeedButton(FormBrowserToolBar, "fb_sb_EditViewDetailed",
                                         "View detail|Click to open item for viewing/editing",
                                         QStyle::SP_FileDialogContentsView, "");
    // Both child groups start hidden; UpdateToolBar shows the one matching the current child.
    FormBrowserToolBar->hide();
    pl->addWidget(FormBrowserToolBar);

    EditorFormToolBar = ButtonGroup(panel, "EditorFormToolBar");
    ef_sb_CopyGraphic = SpeedButton(EditorFormToolBar, "ef_sb_CopyGraphic",
                                    "Copy item|Click to copy item to the clipboard in native format (Ctrl+C)",
                                    QStyle::SP_CustomBase, "Copy");
    ef_sb_EditPaste = SpeedButton(EditorFormToolBar, "ef_sb_EditPaste",
                                  "Paste item|Click to paste an item from the clipboard (Ctrl+V)",
                                  QStyle::SP_CustomBase, "Paste");
    ef_sb_EditLoad = SpeedButton(EditorFormToolBar, "ef_sb_EditLoad", "Load item|Click to load an item from a file",
                                 QStyle::SP_DialogOpenButton, "");
    ef_sb_EditSaveAs = SpeedButton(EditorFormToolBar, "ef_sb_EditSaveAs", "Save item|Click to save item to a file",
                                   QStyle::SP_DialogSaveButton, "");
    ef_sb_ViewZoomIn = SpeedButton(EditorFormToolBar, "ef_sb_ViewZoomIn",
                                   "Zoom In|Click to enlarge  magnification (Ctrl+I)", QStyle::SP_CustomBase, "+");
    ef_sb_ViewZoomOut = SpeedButton(EditorFormToolBar, "ef_sb_ViewZoomOut",
                                    "Zoom Out|Click to reduce magnification (Ctrl+O)", QStyle::SP_CustomBase, "-");
    ef_sb_ViewTiled = SpeedButton(EditorFormToolBar, "ef_sb_ViewTiled",
                                  "View tiled|Click to toggle tiled display on or off (Ctrl+T)", QStyle::SP_CustomBase,
                                  "Tile");
    ef_sb_EditResample = SpeedButton(EditorFormToolBar, "ef_sb_EditResample",
                                     "Resample|Click to resample submips from mainmip", QStyle::SP_BrowserReload, "");
    EditorFormToolBar->hide();
    pl->addWidget(EditorFormToolBar);
    pl->addStretch();

    MainFormToolbar2 = ButtonGroup(panel, "MainFormToolbar2");
    sb_TileHorizontally = SpeedButton(MainFormToolbar2, "sb_TileHorizontally",
                                      "Tile horizontally|Click to tile all windows horizontally",
                                      QStyle::SP_TitleBarShadeButton, "");
    sb_TileVertical = SpeedButton(MainFormToolbar2, "sb_TileVertical",
                                  "Tile vertically|Click to tile all windows vertically",
                                  QStyle::SP_TitleBarUnshadeButton, "");
    sb_WindowCascade = SpeedButton(MainFormToolbar2, "sb_WindowCascade", "Cascade|Click to cascade all windows",
                                   QStyle::SP_TitleBarNormalButton, "");
    pl->addWidget(MainFormToolbar2);

    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName("MdiArea");
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->viewport()->setMouseTracking(true);
    MdiArea->viewport()->installEventFilter(this);
    lay->addWidget(MdiArea, 1);
    setCentralWidget(central);
    // The restorer and the window commands look for the frame's area as the central widget.
    central->setObjectName("MainClient");

    HintBar = new QStatusBar(this);
    HintBar->setObjectName("HintBar");
    HintBar->setSizeGripEnabled(true);
    setStatusBar(HintBar);

    FileMenu = new QMenu("&File", this);
    FileMenu->setObjectName("FileMenu");
    fileNewWad_ = MenuItem(FileMenu, "&New wad", "Create a new wad file", this, "FileNewWad");
    fileOpen_ = MenuItem(FileMenu, "&Open...", "Open wad file", this, "FileOpenItem");
    fileSaveWorkspace_ = MenuItem(FileMenu, "Save Main &Workspace", "", this, "SaveWorkspace1");
    FileMenu->addSeparator();
    mInternet = FileMenu->addMenu("Internet");
    mInternet->setObjectName("mInternet");
    FileMenu->addSeparator();
    fileExit_ = MenuItem(FileMenu, "E&xit", "Exit Furlo", this, "FileExit");

    WindowMenu = new QMenu("&Window", this);
    WindowMenu->setObjectName("WindowMenu");
    connect(MenuItem(WindowMenu, "Tile &Horizontally", "Tile all windows horizontally", this, "WindowTileHorizontal"),
            &QAction::triggered, this, [this] { TileHorizontallyClick(); });
    connect(MenuItem(WindowMenu, "Tile &Vertically", "Tile all windows vertically", this, "WindowTileVertical"),
            &QAction::triggered, this, [this] { TileVerticallyClick(); });
    connect(MenuItem(WindowMenu, "&Cascade", "Cascade all windows", this, "WindowCascade"), &QAction::triggered, this,
            [this] { WindowCascadeClick(); });
    connect(MenuItem(WindowMenu, "&Arrange All", "Arrange minimized windows", this, "WindowArrange"),
            &QAction::triggered, this, [this] { ArrangeIcons(); });
    // The open children follow, as the Window menu of an MDI frame lists them.
    connect(WindowMenu, &QMenu::aboutToShow, this, [this] {
        // Each opening first removes the entries added last time, the separator included, since it
        // carries the same mark.
        for (QAction* a : WindowMenu->actions())
            if (a->property("childEntry").toBool())
                delete a;
        const auto subs = MdiArea->subWindowList();
        if (!subs.isEmpty())
            WindowMenu->addSeparator()->setProperty("childEntry", true);
        int n = 1;
        for (QMdiSubWindow* sub : subs) {
            // Numbered from 1 with an accelerator, e.g. "&1 textures.wad"; the active child is
            // checked.
            QAction* a = WindowMenu->addAction(QString("&%1 %2").arg(n++).arg(sub->windowTitle()));
            a->setProperty("childEntry", true);
            a->setCheckable(true);
            a->setChecked(sub == MdiArea->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, sub] { MdiArea->setActiveSubWindow(sub); });
        }
    });

    HelpMenu = new QMenu("&Help", this);
    HelpMenu->setObjectName("HelpMenu");
    QAction* topics = MenuItem(HelpMenu, "Topics", "", this, "HelpTopics");
    topics->setShortcut(QKeySequence(Qt::Key_F1));
    // Added to the frame as well, so F1 works even while the Help menu is only one of the menus
    // the bar is rebuilt from.
    addAction(topics);
    HelpMenu->addSeparator();
    QAction* about = MenuItem(HelpMenu, "&About", "", this, "HelpAbout");
    connect(topics, &QAction::triggered, this, [this] { HelpTopicsClick(); });
    connect(about, &QAction::triggered, this, [this] { AboutClick(); });

    connect(fileNewWad_, &QAction::triggered, this, [this] { Guarded([this] { NewWadClick(); }); });
    connect(fileOpen_, &QAction::triggered, this, [this] { Guarded([this] { FileOpenClick(); }); });
    connect(fileSaveWorkspace_, &QAction::triggered, this, [this] { Guarded([this] { SaveWorkspace1Click(); }); });
    connect(fileExit_, &QAction::triggered, this, [this] { FileExitClick(); });
    connect(sb_NewWadFile, &QToolButton::clicked, this, [this] { Guarded([this] { NewWadClick(); }); });
    connect(sb_FileOpen, &QToolButton::clicked, this, [this] { Guarded([this] { FileOpenClick(); }); });
    connect(sb_Preference, &QToolButton::clicked, this, [this] { sb_PreferenceClick(); });
    connect(sb_TileHorizontally, &QToolButton::clicked, this, [this] { TileHorizontallyClick(); });
    connect(sb_TileVertical, &QToolButton::clicked, this, [this] { TileVerticallyClick(); });
    connect(sb_WindowCascade, &QToolButton::clicked, this, [this] { WindowCascadeClick(); });

    // Child tool-bar buttons go to the active child's handler of the same name.
    auto browserButton = [this](QToolButton* b, void (TFormBrowser::*handler)()) {
        // ActiveBrowser throws when the active child is not a browser, so a button of the wrong
        // group fails inside Guarded instead of calling the wrong form.
        connect(b, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (ActiveBrowser().*handler)(); }); });
    };
    browserButton(fb_sb_FileSave, &TFormBrowser::FileSaveClick);
    browserButton(fb_sb_EditNew, &TFormBrowser::EditNewClick);
    browserButton(fb_sb_EditCut, &TFormBrowser::EditCutClick);
    browserButton(fb_sb_EditCopy, &TFormBrowser::EditCopyClick);
    browserButton(fb_sb_EditPaste, &TFormBrowser::EditPasteClick);
    browserButton(fb_sb_EditViewDetailed, &TFormBrowser::EditViewDetailedClick);
    auto editorButton = [this](QToolButton* b, void (TfEditorForm::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (ActiveEditor().*handler)(); }); });
    };
    editorButton(ef_sb_CopyGraphic, &TfEditorForm::CopyGraphicClick);
    editorButton(ef_sb_EditPaste, &TfEditorForm::EditPasteClick);
    editorButton(ef_sb_EditLoad, &TfEditorForm::EditLoadClick);
    editorButton(ef_sb_EditSaveAs, &TfEditorForm::EditSaveAsClick);
    editorButton(ef_sb_ViewZoomIn, &TfEditorForm::ViewZoomInClick);
    editorButton(ef_sb_ViewZoomOut, &TfEditorForm::ViewZoomOutClick);
    // The tiled view is a check item: the button goes through it so that the check mark follows.
    connect(ef_sb_ViewTiled, &QToolButton::clicked, this, [this] {
        Guarded([this] { ActiveEditor().ViewTiled->trigger(); });
    });
    editorButton(ef_sb_EditResample, &TfEditorForm::EditResampleClick);

    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // The bar is rebuilt even with no active child, so the frame's own File menu returns when
        // the last child goes.
        MergeMenus();
        if (!sub)
            return;
        if (auto* b = qobject_cast<TFormBrowser*>(sub->widget()))
            b->FormActivate();
        else if (auto* e = qobject_cast<TfEditorForm*>(sub->widget()))
            e->FormActivate();
    });
    // Paste follows the system clipboard at once, whichever program filled it.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        // Every child is updated, not only the active one, so each shows the right paste state
        // when it is next activated.
        for (QMdiSubWindow* sub : MdiArea->subWindowList()) {
            if (auto* b = qobject_cast<TFormBrowser*>(sub->widget()))
                b->UpdateActions();
            else if (auto* e = qobject_cast<TfEditorForm*>(sub->widget()))
                e->UpdatePasteAction();
        }
    });
    // Coming back to the program runs the active child's activation again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive || !MdiArea->activeSubWindow())
            return;
        QWidget* w = MdiArea->activeSubWindow()->widget();
        if (auto* b = qobject_cast<TFormBrowser*>(w))
            b->FormActivate();
        else if (auto* e = qobject_cast<TfEditorForm*>(w))
            e->FormActivate();
    });
    // The bar is built once before any child exists, giving the frame's menus alone.
    MergeMenus();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Children go first: they report to this window while they close.
    for (QMdiSubWindow* sub : MdiArea->subWindowList())
        delete sub;
    // After the children are gone, so no child still holds the palette when it is released.
    TMy256Palette::Release(GlobalPalette);
    GlobalPalette = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

bool TMainForm::LoadGlobalPalette()
{
    // Without properties the default file name is used.
    const std::string path = MainFormProperties ? MainFormProperties->GlobalPalettePath : std::string("palette.lmp");
    auto* pal = new TMy256Palette;
    try {
        pal->LoadFromFile(plat::fromWindowsPath(path));
    } catch (const std::exception& e) {
        // On failure the new palette is released and the previous GlobalPalette, possibly null,
        // stays in use.
        TMy256Palette::Release(pal);
        // A first start without the file must tell the user what to do about it.
        ShowException(EDappenError(std::string(e.what()) +
                    "\n\nDappen draws and matches colours with a global palette: a file of 256 colours, such as "
                    "the game's \"palette.lmp\" (768 bytes), or a JASC-PAL file. It is looked for where "
                    "\"Global Palette Path\" in Preference points; at first that is \"palette.lmp\" in the "
                    "program's folder " +
                    plat::programDir().string() +
                    ".\nPut the file there, or choose another one in Preference (the tool bar's Program "
                    "Preferences button): it is loaded as soon as you press OK."));
        return false;
    }
    // The old palette is released only after the new one loaded.
    TMy256Palette::Release(GlobalPalette);
    GlobalPalette = pal;
    return true;
}

void TMainForm::FormCreate()
{
    // A missing palette has already been reported; the result is not needed here.
    LoadGlobalPalette();
    // The links and the restorer are needed whatever became of the palette.
    try {
        BuildInternetMenu();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    // Created last; showEvent relies on it when the frame is first shown.
    WinRestorer = std::make_unique<TWinRestorer>(wrSize | wrLocation | wrState);
}

void TMainForm::MergeMenus()
{
    QMenuBar* bar = menuBar();
    // The bar is emptied and refilled on each call; the order is File (only when the child gives
    // no menus), the child's menus, Window, Help.
    bar->clear();
    QList<QMenu*> childMenus;
    if (QMdiSubWindow* sub = MdiArea->activeSubWindow()) {
        if (auto* b = qobject_cast<TFormBrowser*>(sub->widget()))
            childMenus = b->MergedMenus();
        else if (auto* e = qobject_cast<TfEditorForm*>(sub->widget()))
            childMenus = e->MergedMenus();
    }
    // A child's File menu takes the place of the frame's.
    if (childMenus.isEmpty())
        bar->addMenu(FileMenu);
    for (QMenu* m : childMenus)
        bar->addMenu(m);
    bar->addMenu(WindowMenu);
    bar->addMenu(HelpMenu);
}

void TMainForm::ShowStatus(const std::string& text)
{
    HintBar->showMessage(QString::fromLocal8Bit(text.c_str()));
    // Painted at once, so the text shows during long work that runs before control returns to the
    // event loop, as in OpenLibraryFile.
    HintBar->repaint();
}

void TMainForm::UpdateToolBar(QWidget* child, const std::vector<bool>& flags)
{
    // The current child, not the active one: while another program is in front the frame has no
    // active child, and its buttons must still follow the clipboard.
    QMdiSubWindow* active = MdiArea->currentSubWindow();
    // Calls from a child that is not the current one are ignored, so a background child cannot
    // change the buttons.
    if (!child || !active || active->widget() != child)
        return;
    if (qobject_cast<TfEditorForm*>(child)) {
        FormBrowserToolBar->hide();
        EditorFormToolBar->show();
        QToolButton* buttons[] = {ef_sb_CopyGraphic, ef_sb_EditPaste,   ef_sb_EditLoad,  ef_sb_EditSaveAs,
                                  ef_sb_ViewZoomIn,  ef_sb_ViewZoomOut, ef_sb_ViewTiled, ef_sb_EditResample};
        // Flags map to the buttons in the order listed; a shorter vector sets only the first
        // buttons and leaves the rest as they were.
        for (std::size_t i = 0; i < 8 && i < flags.size(); ++i)
            buttons[i]->setEnabled(flags[i]);
        // Resample is also hidden, not just disabled, when its flag is false; this needs all 8
        // flags.
        if (flags.size() >= 8)
            ef_sb_EditResample->setVisible(flags[7]);
    } else if (qobject_cast<TFormBrowser*>(child)) {
        EditorFormToolBar->hide();
        FormBrowserToolBar->show();
        QToolButton* buttons[] = {fb_sb_FileSave,  fb_sb_EditNew,   fb_sb_EditCut,
                                  fb_sb_EditCopy, fb_sb_EditPaste, fb_sb_EditViewDetailed};
        for (std::size_t i = 0; i < 6 && i < flags.size(); ++i)
            buttons[i]->setEnabled(flags[i]);
    }
}

TFormBrowser& TMainForm::ActiveBrowser() const
{
    QMdiSubWindow* sub = MdiArea->activeSubWindow();
    // A child of the other kind, or no active child, gives null and the throw below.
    auto* b = sub ? qobject_cast<TFormBrowser*>(sub->widget()) : nullptr;
    if (!b)
        throw EDappenError("Invalid class typecast");
    return *b;
}

TfEditorForm& TMainForm::ActiveEditor() const
{
    QMdiSubWindow* sub = MdiArea->activeSubWindow();
    auto* e = sub ? qobject_cast<TfEditorForm*>(sub->widget()) : nullptr;
    if (!e)
        throw EDappenError("Invalid class typecast");
    return *e;
}

QMdiSubWindow* TMainForm::AddChild(QWidget* child)
{
    QMdiSubWindow* sub = MdiArea->addSubWindow(child);
    // The sub-window and the child in it are deleted when closed.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // No minimum of its own: the frame's layout keeps it as large as the child's minimum plus
    // the frame (a minimum equal to the child's cut the child's bottom off).
    child->show();
    sub->show();
    MdiArea->setActiveSubWindow(sub);
    return sub;
}

void TMainForm::FileOpen()
{
    TFileDialogRequest r;
    r.Filter = "WAD2 files (*.wad)|*.wad|BSP files (*.bsp)|*.bsp";
    r.Title = "Open";
    auto choice = ExecuteFileDialog(r);
    if (!choice)
        return;
    OpenLibraryFile(choice->FileName);
}

void TMainForm::OpenLibraryFile(const std::string& fileName)
{
    TWaitCursor wait;
    // The extension decides the library kind, without regard to case; an unknown one throws before
    // anything is loaded.
    const std::string ext = plat::lowerCase(plat::extractFileExt(fileName));
    std::unique_ptr<TLibFile> lib;
    if (ext == ".wad") {
        ShowStatus("Opening wad file...");
        auto wad = std::make_unique<TQuickWadFile>();
        wad->Prompts = &Prompts();
        lib = std::move(wad);
    } else if (ext == ".bsp") {
        ShowStatus("Opening bsp file...");
        lib = std::make_unique<TQuickBspFile>();
    } else {
        throw EDappenError("TMainForm.FileOpen error : unknown file extension.");
    }
    // Loaded before any window is made, so a failing load leaves no empty browser behind.
    lib->LoadFromFile(fileName);
    ShowStatus("Wad file opened - proceeding with item building");
    auto* browser = new TFormBrowser;
    QMdiSubWindow* sub = AddChild(browser);
    try {
        browser->SetPalette(GlobalPalette);
        browser->SetLibFile(std::move(lib));
        browser->SetFileName(fileName);
    } catch (...) {
        // The half-set-up browser is marked unmodified so that deleting it asks nothing; the error
        // then goes on to the caller.
        browser->Modified = false;
        delete sub;
        throw;
    }
}

void TMainForm::NewWadClick()
{
    // Same set-up as OpenLibraryFile, with an empty library and no file name.
    auto lib = std::make_unique<TQuickWadFile>();
    lib->Prompts = &Prompts();
    auto* browser = new TFormBrowser;
    QMdiSubWindow* sub = AddChild(browser);
    try {
        browser->SetPalette(GlobalPalette);
        browser->SetLibFile(std::move(lib));
    } catch (...) {
        browser->Modified = false;
        delete sub;
        throw;
    }
}

void TMainForm::FileOpenClick()
{
    FileOpen();
}

void TMainForm::FileExitClick()
{
    close();
}

void TMainForm::SaveWorkspace1Click()
{
    // The frame keeps size, location and state; children are stored with the restorer's defaults.
    WinRestorer->SaveWindow(*this, wrSize | wrLocation | wrState);
    WinRestorer->SaveChildren(*this, wrDefault);
}

void TMainForm::BuildInternetMenu()
{
    mInternet->clear();
    plat::ProfileFile ini(plat::fixedFileIn(plat::programDir(), "internet.ini"));
    bool any = false;
    for (int i = 0;; ++i) {
        // Keys url0, url1, … are read in order until the first empty or absent one.
        const std::string value = ini.readString("Net", "url" + std::to_string(i), "");
        if (value.empty())
            break;
        // An entry without a bar adds no item but still counts towards showing the submenu.
        any = true;
        const auto p = value.find('|');
        if (p == std::string::npos)
            continue;
        // The caption is the part before the first '|'; the rest is kept as the status tip, which
        // InternetItemClick opens.
        QAction* a = mInternet->addAction(QString::fromLocal8Bit(value.substr(0, p).c_str()));
        a->setStatusTip(QString::fromLocal8Bit(value.substr(p + 1).c_str()));
        a->setParent(this);
        connect(a, &QAction::triggered, this, [this, a] { InternetItemClick(a); });
    }
    mInternet->menuAction()->setVisible(any);
}

void TMainForm::InternetItemClick(QAction* item)
{
    // The result does not matter: a link that does not open is simply not shown.
    Hooks().OpenDocument(item->statusTip().toLocal8Bit().toStdString());
}

void TMainForm::HelpTopicsClick()
{
    const auto help = plat::fixedFileIn(plat::programDir(), "dappen.hlp");
    // A missing file and a failed open give the same message.
    if (!std::filesystem::exists(help) || !Hooks().OpenDocument(help.string()))
        ShowMessage("Cannot open the help file " + help.string());
}

void TMainForm::AboutClick()
{
    ShowMessage(std::string(ProductTitle) + " - a texture editor for Quake\nVersion " + ProductVersion +
                "\n\nBrowses and edits WAD2 texture archives and the textures of compiled levels.");
}

void TMainForm::sb_PreferenceClick()
{
    // Without a preference dialog the button does nothing.
    if (frm_Preference)
        RunModal(*frm_Preference);
}

void TMainForm::TileChildren(Qt::Orientation stacking)
{
    const auto subs = MdiArea->subWindowList();
    const int n = int(subs.size());
    if (n == 0)
        return;
    // The area as it is without scroll bars. Windows that cannot shrink to their share stack
    // beyond it; the scroll bar that then appears takes its room from the other direction, so
    // that every window stays whole in view across.
    QSize area = MdiArea->contentsRect().size();
    const int bar = MdiArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MdiArea);
    const bool down = stacking == Qt::Vertical;
    int least = 0;
    for (QMdiSubWindow* sub : subs)
        least = std::max(least, down ? sub->minimumHeight() : sub->minimumWidth());
    const int along = down ? area.height() : area.width();
    // Each window gets an equal share, but never less than the largest minimum. Example: height
    // 600, 4 windows, minima 200: share 200, 800 > 600, so they stack past the bottom and the
    // width loses one scroll-bar extent.
    const int share = std::max(along / n, least);
    if (share * n > along) {
        if (down)
            area.setWidth(area.width() - bar);
        else
            area.setHeight(area.height() - bar);
    }
    for (int i = 0; i < n; ++i) {
        // Restored first so that maximised or minimised children take the geometry set next.
        subs[i]->showNormal();
        if (down)
            subs[i]->setGeometry(0, i * share, area.width(), share);
        else
            subs[i]->setGeometry(i * share, 0, share, area.height());
    }
}

void TMainForm::TileHorizontallyClick()
{
    // Each window across the full width, one above the other.
    TileChildren(Qt::Vertical);
}

void TMainForm::TileVerticallyClick()
{
    // Each window across the full height, side by side.
    TileChildren(Qt::Horizontal);
}

void TMainForm::ArrangeIcons()
{
    // Minimised children line up along the bottom of the frame, left to right.
    const QRect area = MdiArea->viewport()->rect();
    // Icons are placed from the bottom-left corner, each with its bottom edge on `y`.
    int x = 0, y = area.bottom();
    for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize s = sub->size();
        // A row wraps only after its first icon: with width 300 and icons 160 wide, the second
        // goes to x 0 one icon height higher.
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y -= s.height();
        }
        sub->move(x, y - s.height() + 1);
        x += s.width();
    }
}

void TMainForm::WindowCascadeClick()
{
    MdiArea->cascadeSubWindows();
}

void TMainForm::FormMouseMove()
{
    // Only with no children left: otherwise the groups stay as the last current child set them.
    if (MdiArea->subWindowList().isEmpty()) {
        FormBrowserToolBar->hide();
        EditorFormToolBar->hide();
    }
}

bool TMainForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == MdiArea->viewport() && e->type() == QEvent::MouseMove)
        FormMouseMove();
    return QMainWindow::eventFilter(o, e);
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The stored layout is applied at the first show only, after the window exists on screen.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    Guarded([this] {
        WinRestorer->RestoreWindow(*this, wrDefault);
        WinRestorer->RestoreChildren(*this, wrDefault);
    });
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // Every library is asked (its editors first) before any browser closes, the active one
    // first, so Cancel in a later question leaves all of them open as they were.
    QList<QMdiSubWindow*> subs = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    // Reversed, the activation history gives the most recently active child first.
    std::reverse(subs.begin(), subs.end());
    QList<QPointer<TFormBrowser>> answered;
    for (QMdiSubWindow* sub : subs) {
        auto* browser = qobject_cast<TFormBrowser*>(sub->widget());
        if (!browser)
            continue;
        // A refusal resets every earlier answer; the QPointer skips any browser deleted during the
        // questions.
        if (!browser->CloseQuery()) {
            for (const QPointer<TFormBrowser>& b : answered)
                if (b)
                    b->SetCloseAnswered(false);
            e->ignore();
            return;
        }
        browser->SetCloseAnswered(true);
        answered.append(browser);
    }
    // A child may still refuse here; then the frame stays open.
    MdiArea->closeAllSubWindows();
    if (!MdiArea->subWindowList().isEmpty()) {
        e->ignore();
        return;
    }
    e->accept();
}

} // namespace dappen
