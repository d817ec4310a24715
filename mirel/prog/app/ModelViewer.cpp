/*
 * Builds and runs the program's main window: a menu bar, a tool bar of page buttons, four page
 * areas (left, center, right and bottom) that are created and torn down on demand, and a two-panel
 * status line fed by model observer callbacks. Menu and tool bar commands run through Guarded, so
 * a std::exception is reported instead of escaping. A one-shot startup timer reads the stored
 * settings, opens a model and builds the areas. Closing writes the viewers' and the window's
 * settings first, then asks about unsaved work. The file dialog callbacks keep the title, the Save
 * state and the entity export item in step with the file.
 */
#include "mirel/prog/app/ModelViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSessionManager>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "mirel/prog/app/FrameEditorPages.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/ui/qt/FltPtdlg.h"
#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/ui/qt/LayoutModeSelect.h"
#include "mirel/prog/ui/qt/RenderPrefSelect.h"
#include "mirel/prog/views/MinMaxSelect.h"
#include "mirel/prog/views/ColorMapDlg.h"
#include "mirel/prog/views/EntityExport.h"
#include "mirel/prog/views/LinkMenu.h"
#include "mirel/prog/views/ModelLibView.h"
#include "mirel/prog/views/ModelPropEditDialog.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/MotionLibView.h"
#include "mirel/prog/views/OptionsContainer.h"
#include "mirel/prog/views/SkinGroupView.h"
#include "mirel/prog/views/SkinView.h"
#include "mirel/prog/views/SkinViewOptions.h"
#include "mirel/prog/views/SmallDialogs.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "mirel/prog/views/TrackView.h"
#include "orvik/colour/BmpFiler.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/qt/qt_prompts.h"

namespace mirel {

using namespace orvik;

// The single main window; the constructor sets it and the destructor clears it.
TModelViewer* ModelViewer = nullptr;

namespace {

constexpr int kAreaCount = 4;
// Pages each area holds once it is built, used by pageCount while the area does not exist; they
// match what addPages embeds: three, two, three and one.
const int kPageCounts[kAreaCount] = {3, 2, 3, 1};

// The extension of a name without its dot.
std::string ExtOf(const std::string& name)
{
    std::string e = plat::extractFileExt(name);
    // substr(1) drops the leading dot, and an empty extension is returned as it is.
    return e.empty() ? e : e.substr(1);
}

// A name counts as native by its extension alone; the file's content is not looked at.
bool IsNative(const std::string& name) { return plat::sameText(ExtOf(name), "mdo"); }

// The skins' copy and paste through the system clipboard: the skin's own BMP file (palette and
// indices as they are) for this and other programs that take BMP, and the picture for the rest.
// A picture from elsewhere is pasted as a BMP file of its own colours.
class TSystemSkinClipboard : public TSkinClipboard {
public:
    bool HasBitmap() override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // True while the clipboard holds either the raw BMP format or any image that Qt can hand
        // over.
        return data && (data->hasFormat(kBmpType) || data->hasImage());
    }
    std::vector<std::uint8_t> GetBitmap() override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data)
            return {};
        // The raw BMP bytes win, because they keep the palette and the indices. Only when they are
        // missing is the clipboard image encoded as a new BMP. An empty vector means nothing
        // usable: no data, a null image, or an encode that failed.
        QByteArray bytes = data->hasFormat(kBmpType) ? data->data(kBmpType) : QByteArray();
        if (bytes.isEmpty()) {
            const QImage image = QGuiApplication::clipboard()->image();
            if (image.isNull())
                return {};
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "BMP"))
                return {};
        }
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    void SetBitmap(const std::vector<std::uint8_t>& bmpFile) override
    {
        const QByteArray bytes(reinterpret_cast<const char*>(bmpFile.data()), qsizetype(bmpFile.size()));
        // setMimeData gives the clipboard ownership of this QMimeData.
        auto* data = new QMimeData;
        data->setData(kBmpType, bytes);
        QImage image;
        // The decoded image is offered next to the raw bytes only if Qt can read the BMP;
        // otherwise other programs see only the image/bmp format.
        if (image.loadFromData(bytes, "BMP"))
            data->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(data);
    }

private:
    static constexpr const char* kBmpType = "image/bmp";
};

} // namespace

QString Pad3(int value)
{
    // Pads to at least three digits, with the sign in front: 7 gives "007", -5 gives "-005", and
    // 1234 stays "1234".
    return value < 0 ? "-" + QString::number(-value).rightJustified(3, '0') : QString::number(value).rightJustified(3, '0');
}

QString SkinVertexStatus(int index, int s, int t, bool onSeam, int skinWidth)
{
    QString text = QString("Skin Vertex:%1  X:%2  Y:%3").arg(Pad3(index), Pad3(s), Pad3(t));
    // A seam vertex is labelled as such before any side test. Otherwise, columns past half the
    // skin width are the back: with a width of 256, s = 200 is back and s = 128 is front, since
    // 128 is not greater than 128.
    if (onSeam)
        text += " (seam)";
    else if (s > skinWidth / 2)
        text += " (back)";
    else
        text += " (front)";
    return text;
}

QString FrameRateStatus(double framePeriod, int requestedRate)
{
    // The negated test also catches NaN, so no measurement, zero or a negative period all show
    // "?/? fps".
    if (!(framePeriod > 0))
        return "?/? fps";
    const double x = 1000.0 / framePeriod;
    double a = std::floor(x);
    const double d = x - a;
    // Rounds half to even: 40.5 fps stays 40 and 41.5 becomes 42. A period of 25 ms gives exactly
    // 40.
    if (d > 0.5 || (d == 0.5 && std::fmod(a, 2.0) != 0))
        a += 1;
    return QString("%1/%2 fps").arg(static_cast<long long>(a)).arg(requestedRate);
}

void SetHint(QAction* action, const QString& hint)
{
    // Text before the first '|' becomes the tool tip and text after it the status tip; without a
    // '|', both get the whole hint. "Open a model|Open an existing model..." shows "Open a model"
    // as the tool tip.
    const int bar = hint.indexOf('|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

void CreateProgramPopups()
{
    // Each shared popup is made only while its global is still null, so a second call makes no
    // duplicates; the popups have no parent.
    if (!SelectColorDlg)
        new TSelectColorDlg(nullptr);
    if (!LayoutModeSelectForm)
        new TLayoutModeSelectForm(nullptr);
    if (!RenderPrefSelectForm)
        new TRenderPrefSelectForm(nullptr);
    if (!MinMaxSelectForm)
        new TMinMaxSelectForm(nullptr);
}

void FreeProgramPopups()
{
    delete SelectColorDlg.data();
    delete LayoutModeSelectForm.data();
    delete RenderPrefSelectForm.data();
    delete MinMaxSelectForm;
}

// ---- creation

TModelViewer::TModelViewer(QWidget* parent) : TFormEx(parent)
{
    setObjectName("ModelViewer");
    ModelViewer = this;
    QFont f("Arial");
    f.setPointSize(8);
    setFont(f);
    setWindowTitle("Mirel");
    resize(632, 414);
    // The window registers itself both in ModelViewer and as the application's main form; the
    // destructor undoes each only if it still points here.
    Application().MainForm = this;
    // Menu bar, tool bar, the page areas and the status line, top to bottom.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName("MainMenu");
    frame->setMenuBar(MenuBar);
    InstallHintFilter();
#ifndef QT_NO_SESSIONMANAGER
    // Logging out asks about unsaved work as closing the window does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // A false SessionEnding, meaning the unsaved-model question was cancelled, cancels the
        // logout.
        if (!SessionEnding(manager.allowsInteraction()))
            manager.cancel();
    });
#endif

    // The order matters. The menus use FileDialogs from createComponents, the tool bar triggers
    // menu actions, createMainPanel places the status bar below the panel, and the options' skin
    // page must exist before any skin viewer is built on its values.
    createComponents();
    createMenus();
    createToolBars();
    createStatusBar();
    createMainPanel();
    createOptions();
    ProgressFrm = new TProgressFrm(this);
    // Nothing is loaded here: the settings, the model and the page areas come from
    // StartupTriggerTimer when this one-shot timer fires.
    StartupTrigger->SetEnabled(true);
}

TModelViewer::~TModelViewer()
{
    // The observer is switched off first, so model notifications during teardown no longer reach
    // the status panels.
    MDLObserver.Enabled = false;
    // Areas are deleted directly, without CloseEmbeddedForms, so their viewers get no close event
    // from the destructor.
    for (int a = 0; a < kAreaCount; ++a)
        if (areas_[a]) {
            delete areas_[a];
            areas_[a] = nullptr;
        }
    // The editor is detached from this window's prompts and clipboard only if they are still ours.
    // skinClipboard_ is destroyed after this body runs, so the editor must not keep its pointer.
    if (MDLEditor().Prompts() == &Prompts())
        MDLEditor().SetPrompts(nullptr);
    if (MDLEditor().SkinClipboard() == skinClipboard_.get())
        MDLEditor().SetSkinClipboard(nullptr);
    if (Application().MainForm == this)
        Application().MainForm = nullptr;
    if (ModelViewer == this)
        ModelViewer = nullptr;
}

void TModelViewer::SetPrompts(plat::UserPrompts* prompts)
{
    // A null argument makes Prompts() fall back to the window's own Qt prompts, and the editor is
    // pointed at whichever is in use.
    prompts_ = prompts;
    FileDialogs->Prompts = prompts;
    MDLEditor().SetPrompts(&Prompts());
}

plat::UserPrompts& TModelViewer::Prompts()
{
    // The window's own Qt prompts are made on first need and kept for the window's life.
    if (prompts_)
        return *prompts_;
    if (!ownPrompts_)
        ownPrompts_ = std::make_unique<plat::QtPrompts>(this);
    return *ownPrompts_;
}

void TModelViewer::Guarded(const std::function<void()>& fn)
{
    // Only std::exception is caught and passed to the application's handler; any other exception
    // propagates.
    try {
        fn();
    } catch (const std::exception& e) {
        Application().HandleException(this, e);
    }
}

void TModelViewer::createComponents()
{
    OpenDialog = new TFileDialog(this);
    OpenDialog->DefaultExt = "mdo";
    SaveDialog = new TFileDialog(this);
    SaveDialog->DefaultExt = "mdo";
    FileDialogs = new TFileDialogs(this);
    FileDialogs->AutoSaveKey = "Model Files";
    FileDialogs->AutoSaveName = "\\Software\\Ondrel\\Mirel\\3.10";
    // The recent-model list holds at most nine entries.
    FileDialogs->SetMaximum(9);
    FileDialogs->UseSubmenu = true;
    FileDialogs->SubmenuName = "&Reopen Model";
    FileDialogs->SetOpenDialog(OpenDialog);
    FileDialogs->SetSaveDialog(SaveDialog);
    FileDialogs->SetDescription("Model");
    FileDialogs->SetExtension("mdo");
    // Each FileDialogs event is routed to a member handler; fileDialogsLoad and fileDialogsStore
    // are the only places the window loads a model or stores one.
    FileDialogs->OnCheckModified = [this](QObject*, bool& modified) { fileDialogsCheckModified(modified); };
    FileDialogs->OnClear = [this](QObject*) { fileDialogsClear(); };
    FileDialogs->OnFileNameChange = [this](QObject*) { fileDialogsFileNameChange(); };
    FileDialogs->OnLoad = [this](QObject*, const std::string& name) { fileDialogsLoad(name); };
    FileDialogs->OnStore = [this](QObject*, const std::string& name) { fileDialogsStore(name); };
    MDLEditor().SetPrompts(&Prompts());
    // The window owns the clipboard object; the editor is given only a raw pointer to it.
    skinClipboard_ = std::make_unique<TSystemSkinClipboard>();
    MDLEditor().SetSkinClipboard(skinClipboard_.get());

    MDLObserver.Owner = this;
    MDLObserver.OnObjectCountChange = [this](TMDLObserver*) { statusModelChange(); };
    MDLObserver.OnCurrentColorChange = [this](TMDLObserver*) { statusCurrentColorChange(); };
    MDLObserver.OnCurrentFrameChange = [this](TMDLObserver*) { statusCurrentFrameChange(); };
    // A scene change redraws the frame text, like a frame change.
    MDLObserver.OnCurrentSceneChange = [this](TMDLObserver*) { statusCurrentFrameChange(); };
    // Deleting or adding frames can put another frame under the current index without a
    // frame change: a frame shown on the status line is shown again.
    MDLObserver.OnSceneCountChange = [this](TMDLObserver*) { statusFrameCountChange(); };
    MDLObserver.OnFrameCountChange = [this](TMDLObserver*) { statusFrameCountChange(); };
    // Another skin (and with it perhaps another palette) changes the colour and the count shown.
    MDLObserver.OnCurrentSkinChange = [this](TMDLObserver*) { statusSkinChange(); };
    MDLObserver.OnPaletteChange = [this](TMDLObserver*) { statusSkinChange(); };
    MDLObserver.OnCurrentObjectChange = [this](TMDLObserver*) { statusCurrentObjectChange(); };
    MDLObserver.OnCurrentToolChange = [this](TMDLObserver*) { statusCurrentObjectChange(); };
    MDLObserver.OnCurrentSkinVertexChange = [this](TMDLObserver*) { statusCurrentSkinVertexChange(); };
    MDLObserver.OnCurrentTriangleChange = [this](TMDLObserver*) { statusCurrentTriangleChange(); };
    MDLObserver.OnCurrentVertexChange = [this](TMDLObserver*) { statusCurrentVertexChange(); };
    // What the status line told of the model before (its frame, colour or vertex) is not of this one.
    MDLObserver.OnMDLChange = [this](TMDLObserver*) {
        Panel0->clear();
        Panel1->clear();
        statusModifyChange();
    };
    MDLObserver.OnModifyChange = [this](TMDLObserver*) { statusModifyChange(); };
    MDLObserver.Enabled = true;
    MDLObserver.Loaded();

    AppObserver = new TAppObserver(this);
    AppObserver->SetAcceptFiles(true);
    // Files dropped on the application observer or on the form wrapper both end in FilesDropped
    // and are marked handled.
    AppObserver->SetHintColor(QColor(255, 255, 225));
    AppObserver->SetHintPause(500);
    AppObserver->SetShowHint(true);
    AppObserver->SetUpdateFormatSettings(true);
    AppObserver->OnHint = [this](QObject*) { appHint(); };
    AppObserver->OnFilesDropped = [this](QObject*, const QStringList& files, int, int, bool& handled) {
        handled = true;
        FilesDropped(files);
    };

    FormExWrapper = new TFormExWrapper(this);
    FormExWrapper->setObjectName("FormExWrapper1");
    FormExWrapper->SetAcceptFiles(true);
    FormExWrapper->SetMinTrackSizeWidth(800);
    FormExWrapper->SetMaxTrackSizeWidth(800);
    FormExWrapper->SetMinTrackSizeHeight(74);
    FormExWrapper->SetMaxTrackSizeHeight(74);
    FormExWrapper->SetTrackSizeOptions(0);
    FormExWrapper->SetOnFilesDropped([this](QObject*, const QStringList& files, int, int, bool& handled) {
        handled = true;
        FilesDropped(files);
    });
    FormExWrapper->Loaded();

    StartupTrigger = new TOneShotTimer(this);
    StartupTrigger->SetInterval(600);
    StartupTrigger->Retriggerable = true;
    StartupTrigger->OnTimer = [this](TTimerPoolComponent*) { StartupTriggerTimer(); };
}

QAction* TModelViewer::item(QMenu* menu, const QString& caption, const QString& hint, const std::function<void()>& fn)
{
    // Every action is parented to the window. A non-empty hint fills its tips, a function runs
    // through Guarded so a failing command is reported, and a null menu leaves the action for the
    // tool bar to add.
    auto* a = new QAction(caption, this);
    if (!hint.isEmpty())
        SetHint(a, hint);
    if (fn)
        connect(a, &QAction::triggered, this, [this, fn] { Guarded(fn); });
    if (menu)
        menu->addAction(a);
    return a;
}

void TModelViewer::createMenus()
{
    FileMenu = MenuBar->addMenu("&File");
    FileMenu->setObjectName("FileMenu");
    // New Model and Close Model run the same FileDialogs->New call.
    NewModel1 = item(FileMenu, "&New Model", "Create a new model", [this] { FileDialogs->New(); });
    OpenModel1 = item(FileMenu, "&Open Model...", "Open a model|Open an existing model or create a new model from a mesh file",
                      [this] {
                          // The filters are fetched from the editor on each use, so they list
                          // whatever importers and exporters it knows at that moment.
                          OpenDialog->Filter = MDLEditor().ImportFilter();
                          FileDialogs->Open();
                      });
    SaveModel1 = item(FileMenu, "&Save Model", "Save the current model", [this] {
        SaveDialog->Filter = MDLEditor().ExportFilter();
        FileDialogs->Save();
    });
    SaveModelAs1 = item(FileMenu, "Save Model &As...", "Save the current model in a different file or format", [this] {
        SaveDialog->Filter = MDLEditor().ExportFilter();
        FileDialogs->SaveAs();
    });
    CloseModel1 = item(FileMenu, "&Close Model", "Close the current model", [this] { FileDialogs->New(); });
    FileMenu->addSeparator();
    ImportObjects1 = item(FileMenu, "Import Objects...", "Import objects into the model", [this] { ImportObjectsClick(); });
    FileMenu->addSeparator();
    ImportSkin1 = item(FileMenu, "Import Skin...", "Import a skin", [] {
        if (SkinGroupViewer)
            SkinGroupViewer->ImportSkin();
    });
    ExportSkin1 = item(FileMenu, "Export Skin...", "Export a skin", [] {
        if (SkinGroupViewer)
            SkinGroupViewer->ExportSkin();
    });
    FileMenu->addSeparator();
    ImportFrames1 = item(FileMenu, "Import Frames...", "Import frames into the model", [] { SceneViewerImportFrames(); });
    ExportFrame1 = item(FileMenu, "Export Frame...", "Export the current frame", [] { SceneViewerExportFrame(); });
    ExportScene1 = item(FileMenu, "Export Scene...", "Export the frames in the current scene", [] { SceneViewerExportScene(); });
    ExportAllFrames1 = item(FileMenu, "Export All Frames...", "Export all frames in the model", [] { SceneViewerExportAllFrames(); });
    FileMenu->addSeparator();
    ImportTracks1 = item(FileMenu, "Import Tracks...", "", [] { SceneViewerImportTracks(); });
    ExportTracks1 = item(FileMenu, "Export Tracks...", "", [] { SceneViewerExportTracks(); });
    FileMenu->addSeparator();
    WriteQET1 = item(FileMenu, "Export Entity", "Export entity template for the current model", [this] { WriteQETClick(); });
    // Export Entity stays disabled until a model has been loaded or stored. fileDialogsLoad and
    // fileDialogsStore enable it, and fileDialogsClear or a failed load disables it.
    WriteQET1->setEnabled(false);
    FileMenu->addSeparator();
    Exit1 = item(FileMenu, "E&xit", "Exit Mirel", [this] { close(); });
    // The recent models go into a submenu just before Save Model.
    FileDialogs->SubMenuGraftMenu = SaveModel1;
    FileDialogs->Loaded();

    ViewMenu = MenuBar->addMenu("&View");
    ViewMenu->setObjectName("ViewMenu");
    // The View menu's checks are refreshed each time it opens, not tracked as things change.
    connect(ViewMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { ViewMenuPopup(); }); });
    Plugins1 = item(ViewMenu, "Plugins", "", [this] {
        TPluginDialog dlg(this);
        // The plugin dialog gets the window's given prompts, which may be null.
        dlg.PluginFiles->Prompts = prompts_;
        dlg.exec();
    });
    Plugins1->setVisible(false);
    Preferences1 = item(ViewMenu, "&Preferences...", "Edit user preferences", [this] { PreferencesClick(); });
    FullScreen1 = item(ViewMenu, "Full Screen", "", [this] { FullScreenClick(); });
    FullScreen1->setCheckable(true);
    Toolbar1 = item(ViewMenu, "Toolbar", "Show toolbar", [this] { ToolBar->setVisible(!ToolBar->isVisible()); });
    Toolbar1->setCheckable(true);
    Toolbar1->setChecked(true);
    Statusbar1 = item(ViewMenu, "Status&bar", "Show statusbar", [this] { StatusBar->setVisible(!StatusBar->isVisible()); });
    Statusbar1->setCheckable(true);
    Statusbar1->setChecked(true);
    // Each area gets its own exclusive action group of page items. Each item's data holds its page
    // tag, with -1 for hidden; the center area has no hidden item.
    struct PageItem { int area; int tag; const char* caption; const char* hint; };
    const PageItem pageItems[] = {
        {0, -1, "Left Pages Hidden", "Show left pages"}, {0, 0, "Scenes", ""}, {0, 1, "Objects", ""}, {0, 2, "Skins", ""},
        {1, 0, "&Frame Editor", "Edit current frame"}, {1, 1, "&Skin Texture Editor", "Edit current skin texture"},
        {2, -1, "Right Pages Hidden", "Show right pages"}, {2, 0, "Toolbox", ""}, {2, 1, "Model Library", ""},
        {2, 2, "Motion Library", ""},
        {3, -1, "Bottom Pages Hidden", "Show bottom pages"}, {3, 0, "Track Editor", ""}};
    for (int a = 0; a < kAreaCount; ++a) {
        menuGroups_[a] = new QActionGroup(this);
        areaSeparators_[a] = ViewMenu->addSeparator();
        for (const PageItem& p : pageItems) {
            if (p.area != a)
                continue;
            // Choosing an item shows that page and builds the area if needed; tag -1 removes the
            // area.
            QAction* act = item(ViewMenu, p.caption, p.hint, [this, a, tag = p.tag] { SetPage(a, tag); });
            act->setCheckable(true);
            act->setData(p.tag);
            menuGroups_[a]->addAction(act);
            PageItems[a] << act;
        }
    }
    ViewMenu->addSeparator();
    ModelProperties1 = item(ViewMenu, "&Model Properties...", "Edit model properties", [this] {
        TModelPropEditDlg dlg(this);
        dlg.Execute();
    });
    ColormapEditor1 = item(ViewMenu, "&Colormap Editor...", "Edit colormap", [this] {
        TColormapDialog dlg(this);
        dlg.Execute();
    });

    UtilitiesMenu = MenuBar->addMenu("&Utilities");
    UtilitiesMenu->setObjectName("UtilitiesMenu");
    struct Utility { const char* caption; std::function<void()> fn; };
    const Utility utilities[] = {
        {"Contstruct single Object for Mesh", [] { MDLEditor().ConstructSingleObject(); }},
        {"Reconstruct Objects from Mesh", [] { MDLEditor().ReconstructObjects(); }},
        {"Cut Away Unsused Skin", [] { MDLEditor().CropSkins(); }},
        {"Recalculate Skin Vertices and Skin Size from Skin Base Frame", [] { MDLEditor().RecalcSkinVertices(false); }},
        {"Recalculate Skin Vertices from Skin Base Frame but keep current Skin Size",
         [] { MDLEditor().RecalcSkinVertices(true); }},
        {"Reconstruct Skin Base Frame from Skin Vertices", [] { MDLEditor().ReconstructSkinBaseFrame(); }},
        {"Remove Dangling Vertices", [] { MDLEditor().RemoveDanglingVertices(); }},
        {"Merge Identical Vertices", nullptr},
        {"Remove Duplicate Triangles", nullptr},
        {"Remove Degenerate Triangles", [] { MDLEditor().RemoveDegenerateTriangles(); }}};
    // Entries without a function are shown disabled. Separators follow the second and the sixth
    // entries.
    int n = 0;
    for (const Utility& u : utilities) {
        QAction* a = item(UtilitiesMenu, u.caption, "", u.fn);
        a->setEnabled(bool(u.fn));
        UtilityItems << a;
        if (++n == 2 || n == 6)
            UtilitiesMenu->addSeparator();
    }

    HelpMenu = MenuBar->addMenu("&Help");
    HelpMenu->setObjectName("HelpMenu");
    RenderingPerformance1 = item(HelpMenu, "Rendering Performance", "", [] {
        if (FrameViewerExists())
            FrameViewerShowPerformance();
    });
    RenderingPerformance1->setVisible(false);
    FloatingPointSettings1 = item(HelpMenu, "Floating Point Settings", "", [this] {
        TFloatingPointDlg dlg(this);
        dlg.exec();
    });
    FloatingPointSettings1->setVisible(false);
    MemoryUsage1 = item(HelpMenu, "Memory Usage", "", [this] {
        TMemUsageDialog dlg(this);
        dlg.exec();
    });
    TraceEvents1 = item(HelpMenu, "Trace Events", "", nullptr);
    TraceEvents1->setVisible(false);
    HelpMenu->addSeparator();
    About1 = item(HelpMenu, "&About...", "Info...", [this] {
        TAboutBox dlg(this);
        dlg.exec();
    });
    BuildLinkMenu(HelpMenu, plat::programDir().string() + "/");
}

namespace {

QIcon PageIcon(const QString& letter, const QColor& colour)
{
    // An 18×18 icon: a rounded square in the given colour with a white bold letter centred on it.
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::black);
    p.drawRoundedRect(1, 1, 16, 16, 3, 3);
    p.setPen(Qt::white);
    QFont f("Arial");
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, letter);
    return QIcon(pm);
}

} // namespace

void TModelViewer::createToolBars()
{
    ToolBar = new QToolBar("ToolBar", this);
    // The tool bar goes into the window's box layout right under the menu bar, before MainPanel
    // and the status bar that createMainPanel adds.
    static_cast<QBoxLayout*>(layout())->addWidget(ToolBar);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->toggleViewAction()->setVisible(false);
    auto band = [this](const char* name) {
        auto* b = new TToolBarEx(ToolBar);
        b->setObjectName(name);
        b->setIconSize(QSize(18, 18));
        ToolBar->addWidget(b);
        return b;
    };
    auto button = [this](TToolBarEx* bar, const QString& text, const QString& hint, const QIcon& icon,
                         const std::function<void()>& fn) {
        // Buttons are made by item with no menu, so they get the same hints and the same Guarded
        // handling as menu items.
        QAction* a = item(nullptr, text, hint, fn);
        a->setIcon(icon);
        bar->addAction(a);
        return a;
    };
    QStyle* st = style();
    FileBar = band("FileBar");
    NewBtn = button(FileBar, "New", "Create a new model", st->standardIcon(QStyle::SP_FileIcon), [this] { FileDialogs->New(); });
    // Open, Save and Save As trigger the menu actions, so the file filters are set the same way
    // from either place.
    OpenBtn = button(FileBar, "Open", "Open a model|Open an existing model or create a new model from a mesh file",
                     st->standardIcon(QStyle::SP_DialogOpenButton), [this] { OpenModel1->trigger(); });
    SaveBtn = button(FileBar, "Save", "Save the current model", st->standardIcon(QStyle::SP_DialogSaveButton),
                     [this] { SaveModel1->trigger(); });
    SaveBtn->setObjectName("SaveBtn");
    // Save starts disabled; statusModifyChange enables it while the model is modified.
    SaveBtn->setEnabled(false);
    SaveAsBtn = button(FileBar, "Save As", "Save the current model in a different file or format",
                       st->standardIcon(QStyle::SP_DriveFDIcon), [this] { SaveModelAs1->trigger(); });

    struct Btn { int area; int tag; const char* hint; const char* letter; };
    // The buttons carry the same area and tag pairs as the View menu's page items, and the hide
    // buttons get a gray icon.
    const Btn buttons[] = {{0, -1, "Hide Left Pages", "-"}, {0, 0, "Show Scenes", "S"}, {0, 1, "Show Objects", "O"},
                           {0, 2, "Show Skins", "K"}, {1, 0, "Show Frame Editor", "F"}, {1, 1, "Show Skin Editor", "T"},
                           {2, -1, "", "-"}, {2, 0, "", "B"}, {2, 1, "", "M"}, {2, 2, "", "A"},
                           {3, -1, "", "-"}, {3, 0, "", "R"}};
    const char* bandNames[] = {"LeftBar", "CenterBar", "RightBar", "BottomBar"};
    const QColor colours[] = {QColor(40, 90, 160), QColor(150, 60, 40), QColor(40, 130, 60), QColor(120, 90, 20)};
    TToolBarEx** bands[] = {&LeftBar, &CenterBar, &RightBar, &BottomBar};
    for (int a = 0; a < kAreaCount; ++a) {
        *bands[a] = band(bandNames[a]);
        pageGroups_[a] = new QActionGroup(this);
        for (const Btn& b : buttons) {
            if (b.area != a)
                continue;
            // The action text names the band and the tag, for example "LeftBar -1" or "RightBar
            // 2".
            QAction* act = button(*bands[a], QString("%1 %2").arg(bandNames[a]).arg(b.tag), b.hint,
                                  PageIcon(b.letter, b.tag < 0 ? QColor(Qt::gray) : colours[a]),
                                  [this, a, tag = b.tag] { SetPage(a, tag); });
            act->setCheckable(true);
            act->setData(b.tag);
            // Buttons and menu items sit in separate groups; pressPageButton and ViewMenuPopup
            // keep each group in step with the areas.
            pageGroups_[a]->addAction(act);
            PageButtons[a] << act;
        }
    }
    MiscBar = band("MiscBar");
    ModelPropertiesBtn = button(MiscBar, "Model Properties", "Edit model properties",
                                st->standardIcon(QStyle::SP_FileDialogInfoView), [this] { ModelProperties1->trigger(); });
    ColormapEditorBtn = button(MiscBar, "Colormap Editor", "Edit colormap", PageIcon("C", QColor(128, 0, 128)),
                               [this] { ColormapEditor1->trigger(); });
}

void TModelViewer::createStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    Panel0 = new QLabel(StatusBar);
    Panel0->setObjectName("Panel0");
    // Panel0 holds the 300-pixel main message; Panel1 holds a colour count, an object name or the
    // frame rate.
    Panel0->setFixedWidth(300);
    Panel1 = new QLabel(StatusBar);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedWidth(75);
    StatusBar->addWidget(Panel0);
    StatusBar->addWidget(Panel1);
}

QString TModelViewer::PanelText(int index) const { return index == 0 ? Panel0->text() : Panel1->text(); }

// Hint mode is on while a temporary status message is shown, as set by event() and appHint.
bool TModelViewer::HintMode() const { return !StatusBar->currentMessage().isEmpty(); }

void TModelViewer::createMainPanel()
{
    MainPanel = new QWidget(this);
    MainPanel->setObjectName("MainPanel");
    // MainPanel takes all the stretch between the tool bar and the status bar.
    static_cast<QBoxLayout*>(layout())->addWidget(MainPanel, 1);
    static_cast<QBoxLayout*>(layout())->addWidget(StatusBar);
    auto* v = new QVBoxLayout(MainPanel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* row = new QWidget(MainPanel);
    row->setObjectName("CenterRow");
    SetClientAligned(row, true);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    HSplitterLeft = new THorzSplit(row);
    HSplitterLeft->setObjectName("HSplitterLeft");
    HSplitterLeft->setFixedWidth(2);
    HSplitterRight = new THorzSplit(row);
    HSplitterRight->setObjectName("HSplitterRight");
    HSplitterRight->setFixedWidth(2);
    VSplitter = new TVertSplit(MainPanel);
    VSplitter->setObjectName("VSplitter");
    VSplitter->setFixedHeight(2);
    // The row starts as left bar, stretch, right bar. BuildArea inserts the left area before the
    // left bar, puts the center area where the stretch was, and appends the right area; the bottom
    // area goes under VSplitter.
    h->addWidget(HSplitterLeft);
    h->addStretch(1);
    h->addWidget(HSplitterRight);
    v->addWidget(row, 1);
    v->addWidget(VSplitter);
    // Each bar stays hidden until its area exists.
    HSplitterLeft->hide();
    HSplitterRight->hide();
    VSplitter->hide();
    // A dragged bar keeps the area between 50 pixels and half the client size.
    auto keep = [this](QObject*, int) {
        if (areas_[0])
            areas_[0]->setFixedWidth(leftWidth_ = std::clamp(areas_[0]->width(), 50, std::max(50, MainPanel->width() / 2)));
        if (areas_[2])
            areas_[2]->setFixedWidth(rightWidth_ = std::clamp(areas_[2]->width(), 50, std::max(50, MainPanel->width() / 2)));
        if (areas_[3])
            areas_[3]->setFixedHeight(bottomHeight_ =
                                          std::clamp(areas_[3]->height(), 50, std::max(50, MainPanel->height() / 2)));
    };
    HSplitterLeft->OnSplitChanged = keep;
    HSplitterRight->OnSplitChanged = keep;
    VSplitter->OnSplitChanged = keep;
    // The panel stays hidden until startup has built the areas; StartupTriggerTimer shows it as it
    // ends.
    MainPanel->setVisible(false);
}

void TModelViewer::createOptions()
{
    // Each options page is embedded in its own sheet of the dialog; the frame page comes from
    // FrameEditorPages.
    OptionsDlg = new TOptions(this);
    GeneralPage = new TModelViewerOptions(OptionsDlg->GeneralSheet);
    TOptions::EmbedPage(OptionsDlg->GeneralSheet, GeneralPage);
    FramePage = CreateFrameViewerOptions(OptionsDlg->FrameSheet);
    TOptions::EmbedPage(OptionsDlg->FrameSheet, FramePage);
    SkinPage = new TSkinViewerOptions(OptionsDlg->SkinSheet);
    TOptions::EmbedPage(OptionsDlg->SkinSheet, SkinPage);
    ImpExpPage = new TImportExportOptions(OptionsDlg->ImpExpSheet);
    TOptions::EmbedPage(OptionsDlg->ImpExpSheet, ImpExpPage);

    // Each snapshot copies the page's values into a returned restorer, so later edits on the page
    // do not change what it writes back.
    OptionsDlg->AddSnapshot([this] {
        TModelViewerOptions* p = GeneralPage;
        const int gamma = p->Gamma();
        const TColor fill = p->NewFillColor();
        const bool hints = p->ShowHints();
        // "Reload last model" is taken as the page was left, whichever button closed it.
        return std::function<void()>([p, gamma, fill, hints] {
            p->SetGamma(gamma);
            p->SetNewFillColor(fill);
            p->SetShowHints(hints);
        });
    });
    OptionsDlg->AddSnapshot([] { return FrameViewerOptionsSnapshot(); });
    OptionsDlg->AddSnapshot([this] {
        TSkinViewerOptions* p = SkinPage;
        const TSkinViewOptionValues v = p->Values;
        const bool small = p->SmallVertices();
        return std::function<void()>([p, v, small] {
            // The whole value set is written back, and then ShowValues redraws the page's controls
            // from it.
            p->Values = v;
            p->ShowValues();
            p->SetSmallVertices(small);
        });
    });
    // The Import/Export page acts at once and is not put back by Cancel.
}

// ---- page areas

int TModelViewer::pageCount(int area) const { return areas_[area] ? areas_[area]->count() : kPageCounts[area]; }

int TModelViewer::ActivePage(int area) const
{
    // A built area reports its shown tab. Otherwise the remembered page is returned, which may be
    // -1 for a hidden area; WriteSettings stores this value.
    if (areas_[area] && areas_[area]->count() > 0)
        return areas_[area]->currentIndex();
    return active_[area];
}

// Sizes come from the live area when it exists and from the remembered value otherwise, so the
// settings keep a hidden area's size.
int TModelViewer::LeftWidth() const { return areas_[0] ? areas_[0]->width() : leftWidth_; }
int TModelViewer::RightWidth() const { return areas_[2] ? areas_[2]->width() : rightWidth_; }
int TModelViewer::BottomHeight() const { return areas_[3] ? areas_[3]->height() : bottomHeight_; }
bool TModelViewer::ToolBarVisible() const { return !ToolBar->isHidden(); }
bool TModelViewer::StatusBarVisible() const { return !StatusBar->isHidden(); }

void TModelViewer::pressPageButton(int area, int page)
{
    // Checking the matching button unchecks the others through the exclusive group.
    for (QAction* a : PageButtons[area])
        if (a->data().toInt() == page)
            a->setChecked(true);
}

void TModelViewer::SetPage(int area, int page)
{
    // A negative page hides the area: an existing one is torn down by BuildArea, and the area's
    // hide button is checked.
    if (page < 0) {
        if (areas_[area])
            BuildArea(area);
        pressPageButton(area, -1);
        // For the center area, any negative page is stored as -1.
        if (area == 1)
            page = -1;
    } else {
        if (!areas_[area])
            BuildArea(area);
        // The shown tab is clamped to the last one, but active_ keeps the page that was asked for.
        // For example, page 5 in the three-page left area shows tab 2.
        const int p = std::min(page, areas_[area]->count() - 1);
        areas_[area]->setCurrentIndex(p);
        pressPageButton(area, p);
    }
    active_[area] = page;
}

QWidget* TModelViewer::embed(QTabWidget* area, QWidget* form)
{
    auto* sheet = new QWidget(area);
    // The sheet's name comes from the form's class: mirel::TTrackViewer gives "TTrackViewerSheet".
    sheet->setObjectName(QString(form->metaObject()->className()).remove("mirel::") + "Sheet");
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    form->setParent(sheet);
    form->setWindowFlags(Qt::Widget);
    // CloseEmbeddedForms and ApplyGeneralOptions look for this mirelEmbedded mark.
    form->setProperty("mirelEmbedded", true);
    // An embedded form starts with the window's current hint setting.
    SetFormShowHint(form, FormShowHint(this));
    l->addWidget(form);
    area->addTab(sheet, form->objectName());
    form->show();
    return form;
}

void TModelViewer::addPages(int area)
{
    QTabWidget* pc = areas_[area];
    switch (area) {
    case 0: {
        QWidget* scenes = CreateSceneViewer(pc);
        // The scene and frame viewers get the window's given prompts; when prompts_ is null,
        // GivePrompts leaves them with their own.
        GivePrompts(scenes, prompts_);
        embed(pc, scenes);
        embed(pc, CreateObjectViewer(pc));
        auto* skins = new TSkinGroupViewer(pc);
        skins->SkinDialogs->Prompts = prompts_;
        embed(pc, skins);
        break;
    }
    case 1: {
        QWidget* frames = CreateFrameViewer(pc, [this](QObject* pane) { FrameViewerChange(pane); });
        GivePrompts(frames, prompts_);
        embed(pc, frames);
        // The skin viewer is given a pointer into the options page's value set, so SkinPage must
        // outlive it.
        embed(pc, new TSkinViewer(pc, &SkinPage->Values));
        break;
    }
    case 2:
        embed(pc, new TToolBoxViewer(pc));
        embed(pc, new TModelLibViewer(pc));
        embed(pc, new TMotionLibViewer(pc));
        break;
    default:
        embed(pc, new TTrackViewer(pc));
        break;
    }
}

void TModelViewer::BuildArea(int area)
{
    auto* v = static_cast<QVBoxLayout*>(MainPanel->layout());
    QWidget* row = v->itemAt(0)->widget();
    auto* h = static_cast<QHBoxLayout*>(row->layout());
    // An existing area is removed; a missing one is created, placed in the layout and filled.
    if (QTabWidget* pc = areas_[area]) {
        // The size is remembered first, so the next build restores it.
        if (area == 0)
            leftWidth_ = pc->width();
        else if (area == 2)
            rightWidth_ = pc->width();
        else if (area == 3)
            bottomHeight_ = pc->height();
        if (area == 0)
            HSplitterLeft->hide();
        else if (area == 2)
            HSplitterRight->hide();
        else if (area == 3)
            VSplitter->hide();
        // The viewers write their settings before the area is deleted. If that throws, the area
        // stays as it was and the failure reaches the caller.
        CloseEmbeddedForms(pc);
        // areas_ is cleared before the delete, so the size getters and pageCount already use the
        // remembered values.
        areas_[area] = nullptr;
        delete pc;
        // Removing the center area puts back the stretch that holds the two bars apart.
        if (area == 1)
            h->insertStretch(h->indexOf(HSplitterLeft) + 1, 1);
        return;
    }
    // The bottom area lives in MainPanel under the row, and the others live in the row. The tab
    // bar is hidden because pages change only through the tool bar and the View menu.
    auto* pc = new QTabWidget(area == 3 ? MainPanel : row);
    pc->setObjectName(QString("Area%1").arg(area));
    pc->tabBar()->hide();
    pc->setDocumentMode(true);
    areas_[area] = pc;
    switch (area) {
    case 0:
        pc->setFixedWidth(leftWidth_);
        h->insertWidget(0, pc);
        HSplitterLeft->SetLeftControl(pc);
        HSplitterLeft->show();
        break;
    case 1: {
        SetClientAligned(pc, true);
        const int at = h->indexOf(HSplitterLeft) + 1;
        // The stretch between the bars gives way to the center area.
        if (QLayoutItem* it = h->itemAt(at); it && it->spacerItem())
            delete h->takeAt(at);
        h->insertWidget(at, pc, 1);
        HSplitterLeft->SetRightControl(pc);
        HSplitterRight->SetLeftControl(pc);
        break;
    }
    case 2:
        pc->setFixedWidth(rightWidth_);
        h->addWidget(pc);
        HSplitterRight->SetRightControl(pc);
        HSplitterRight->show();
        break;
    default:
        pc->setFixedHeight(bottomHeight_);
        v->addWidget(pc);
        VSplitter->SetTopControl(row);
        VSplitter->SetBottomControl(pc);
        VSplitter->show();
        break;
    }
    addPages(area);
    // The remembered page is clamped into the new tabs; -1, left over from a hidden area, becomes
    // the first page.
    if (pc->count() > 0)
        pc->setCurrentIndex(std::max(0, std::min(active_[area], pc->count() - 1)));
}

namespace {
// Runs fn; its failure is kept (the first one only) for the caller to report once.
void KeepFailure(const std::function<void()>& fn, std::exception_ptr& failure)
{
    try {
        fn();
    } catch (const std::exception&) {
        if (!failure)
            failure = std::current_exception();
    }
}

// While it lives, settings failures of the closing steps are kept, not shown one by one: the
// program's application shows an exception that leaves an event handler (a viewer's close
// handler) as soon as the event has been delivered.
class TSettingsFailures {
public:
    // Installs a handler that keeps the exception instead of showing it, and puts the previous
    // handler back when the object goes out of scope.
    TSettingsFailures() : saved_(Application().OnException)
    {
        Application().OnException = [this](QObject*, const std::exception&) { keep(); };
    }
    ~TSettingsFailures() { Application().OnException = saved_; }
    // Copying is deleted because the installed handler holds this object's address.
    TSettingsFailures(const TSettingsFailures&) = delete;
    TSettingsFailures& operator=(const TSettingsFailures&) = delete;
    void run(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const std::exception&) {
            keep();
        }
    }
    std::exception_ptr first;

private:
    void keep()
    {
        if (!first)
            first = std::current_exception();
    }
    TExceptionEvent saved_;
};
} // namespace

void TModelViewer::CloseEmbeddedForms(QWidget* control)
{
    // A viewer whose settings cannot be written does not keep the others from writing theirs.
    std::exception_ptr failure;
    // The children are copied first, then walked from last to first.
    const QObjectList children = control->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w)
            continue;
        // Embedded viewers are sent a close event; any other widget is searched for embedded
        // viewers inside it.
        if (w->property("mirelEmbedded").toBool()) {
            // The viewer's close handler runs (it writes its settings) but the viewer stays.
            KeepFailure(
                [w] {
                    QCloseEvent ev;
                    QCoreApplication::sendEvent(w, &ev);
                },
                failure);
        } else {
            KeepFailure([this, w] { CloseEmbeddedForms(w); }, failure);
        }
    }
    // Only the first failure is rethrown, after every viewer has had its turn.
    if (failure)
        std::rethrow_exception(failure);
}

// ---- settings

void TModelViewer::ReadSettings()
{
    // Each read falls back to the current value, so a missing entry keeps the built-in default.
    plat::RegistryKey key(MirelRegistryKey);
    modelFile_ = key.readString("ModelFile", modelFile_);
    boundsLeft_ = key.readInteger("Left", boundsLeft_);
    boundsTop_ = key.readInteger("Top", boundsTop_);
    boundsWidth_ = key.readInteger("Width", boundsWidth_);
    boundsHeight_ = key.readInteger("Height", boundsHeight_);
    // A stored size that is not positive means no bounds were ever saved: storedBounds_ is false,
    // and startup sizes the window with FitFirstStart.
    if (boundsWidth_ > 0 && boundsHeight_ > 0) {
        // A window never opens off-screen or larger than the screen it is on.
        QScreen* screen = QGuiApplication::screenAt(QPoint(boundsLeft_ + boundsWidth_ / 2, boundsTop_ + boundsHeight_ / 2));
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect avail = screen->availableGeometry();
            boundsWidth_ = std::min(boundsWidth_, avail.width());
            boundsHeight_ = std::min(boundsHeight_, avail.height());
            // For a screen whose available area runs from x 0 to 1919 and a stored window 800 wide
            // at x 3000, the left edge becomes 1920 - 800 = 1120.
            boundsLeft_ = std::clamp(boundsLeft_, avail.left(), avail.right() + 1 - boundsWidth_);
            boundsTop_ = std::clamp(boundsTop_, avail.top(), avail.bottom() + 1 - boundsHeight_);
        }
        setGeometry(boundsLeft_, boundsTop_, boundsWidth_, boundsHeight_);
        storedBounds_ = true;
    } else {
        boundsWidth_ = boundsHeight_ = 0;
        storedBounds_ = false;
    }
    ToolBar->setVisible(key.readBool("ShowToolBar", ToolBarVisible()));
    // Area sizes are limited against the window size just set, as the splitter bars limit them. At
    // the constructor's 632×414, the limits are 316 and 207.
    const int halfW = std::max(50, width() / 2), halfH = std::max(50, height() / 2);
    active_[0] = std::max(-1, key.readInteger("ActiveLeftPage", ActivePage(0)));
    leftWidth_ = std::clamp(key.readInteger("LeftPagesWidth", LeftWidth()), 50, halfW);
    // The center page is held to 0 or 1, so settings never hide it; the other areas accept -1 for
    // hidden.
    active_[1] = std::clamp(key.readInteger("ActiveCenterPage", ActivePage(1)), 0, 1);
    active_[2] = std::max(-1, key.readInteger("ActiveRightPage", ActivePage(2)));
    rightWidth_ = std::clamp(key.readInteger("RightPagesWidth", RightWidth()), 50, halfW);
    active_[3] = std::max(-1, key.readInteger("ActiveBottomPage", ActivePage(3)));
    bottomHeight_ = std::clamp(key.readInteger("BottomPagesHeight", BottomHeight()), 50, halfH);
    StatusBar->setVisible(key.readBool("ShowStatusBar", StatusBarVisible()));
}

void TModelViewer::FitFirstStart()
{
    // Sizes and centres the window on its screen; startup calls it only when no bounds were
    // stored.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // The areas count only while they show.
    MainPanel->setVisible(true);
    // Pending layout requests are handled now, so the size hints below account for the areas just
    // shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The side areas as wide as their widest page needs (the tool box's captions).
    const int leftNeed = areas_[0] ? std::max(leftWidth_, areas_[0]->minimumSizeHint().width()) : 0;
    const int rightNeed = areas_[2] ? std::max(rightWidth_, areas_[2]->minimumSizeHint().width()) : 0;
    QSize need = sizeHint().expandedTo(minimumSizeHint());
    need.rwidth() += (areas_[0] ? leftNeed - areas_[0]->width() : 0) + (areas_[2] ? rightNeed - areas_[2]->width() : 0);
    // The window's frame must fit on the screen too.
    const int frameW = frameGeometry().width() - geometry().width(), frameH = frameGeometry().height() - geometry().height();
    // The client area is at least three quarters of the available area, larger if the content
    // needs it, but never more than the screen minus the frame. An available width of 1920, a
    // frame of 16 and a need of 1000 give min(1904, 1440) = 1440.
    const int w = std::min(avail.width() - frameW, std::max(avail.width() * 3 / 4, need.width()));
    const int h = std::min(avail.height() - frameH, std::max(avail.height() * 3 / 4, need.height()));
    // On a small screen the side areas keep to the bars' limit of half the window.
    if (areas_[0])
        areas_[0]->setFixedWidth(leftWidth_ = std::clamp(leftNeed, 50, std::max(50, w / 2)));
    if (areas_[2])
        areas_[2]->setFixedWidth(rightWidth_ = std::clamp(rightNeed, 50, std::max(50, w / 2)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    resize(w, h);
    QRect frame(0, 0, w + frameW, h + frameH);
    // The frame rectangle, not the client area, is centred on the available area.
    frame.moveCenter(avail.center());
    move(frame.topLeft());
}

void TModelViewer::WriteSettings()
{
    // Bounds are taken only in the normal state. Full screen, maximised or minimised keeps the
    // last normal bounds, such as those FullScreenClick stored.
    if (!fullScreen_ && !isMaximized() && !isMinimized()) {
        const QRect g = geometry();
        boundsLeft_ = g.left();
        boundsTop_ = g.top();
        boundsWidth_ = g.width();
        boundsHeight_ = g.height();
    }
    plat::RegistryKey key(MirelRegistryKey);
    key.writeString("ModelFile", modelFile_);
    key.writeInteger("Left", boundsLeft_);
    key.writeInteger("Top", boundsTop_);
    key.writeInteger("Width", boundsWidth_);
    key.writeInteger("Height", boundsHeight_);
    key.writeBool("ShowToolBar", ToolBarVisible());
    key.writeInteger("ActiveLeftPage", ActivePage(0));
    key.writeInteger("LeftPagesWidth", LeftWidth());
    key.writeInteger("ActiveCenterPage", ActivePage(1));
    key.writeInteger("ActiveRightPage", ActivePage(2));
    key.writeInteger("RightPagesWidth", RightWidth());
    key.writeInteger("ActiveBottomPage", ActivePage(3));
    key.writeInteger("BottomPagesHeight", BottomHeight());
    key.writeBool("ShowStatusBar", StatusBarVisible());
}

void TModelViewer::ApplyGeneralOptions()
{
    // Takes the general page's values into the editor and spreads the hint setting to the window,
    // the application observer, every options page and every embedded viewer.
    MDLEditor().SetGamma(GeneralPage->Gamma());
    MDLEditor().SetNewFillColor(GeneralPage->NewFillColor());
    const bool hints = GeneralPage->ShowHints();
    SetFormShowHint(this, hints);
    AppObserver->SetShowHint(hints);
    // Every page follows at once, the frame editor, skin editor and track pages too.
    for (QWidget* page : {static_cast<QWidget*>(GeneralPage), FramePage, static_cast<QWidget*>(SkinPage),
                          static_cast<QWidget*>(ImpExpPage)})
        SetFormShowHint(page, hints);
    for (QTabWidget* area : areas_)
        if (area)
            for (QWidget* w : area->findChildren<QWidget*>())
                if (w->property("mirelEmbedded").toBool())
                    SetFormShowHint(w, hints);
}

void TModelViewer::SaveGeneralOptions()
{
    // The reverse of ApplyGeneralOptions: the page is filled from the editor and the window, so
    // the dialog shows what is in use.
    GeneralPage->SetGamma(MDLEditor().Gamma);
    GeneralPage->SetNewFillColor(MDLEditor().NewFillColor);
    GeneralPage->SetShowHints(FormShowHint(this));
}

void TModelViewer::ApplyOptionsAndSettings()
{
    ApplyGeneralOptions();
    ReadSettings();
}

void TModelViewer::SaveSettings()
{
    SaveGeneralOptions();
    WriteSettings();
}

// ---- start-up

void TModelViewer::StartupTriggerTimer()
{
    // The guard shows MainPanel whenever the function leaves, whether it returns or throws.
    struct ShowPanel {
        QWidget* panel;
        ~ShowPanel() { panel->setVisible(true); }
    } showAtEnd{MainPanel};
    // The timer is stopped, so startup runs once.
    StartupTrigger->SetEnabled(false);
    std::string failure;
    try {
        ApplyOptionsAndSettings();
        bool named = false;
        // Only a single command-line argument is taken as a model. A name that is not a file is
        // reported on the status line, and the last model is then reopened only if the general
        // page's ReopenLast is set.
        if (Arguments.size() == 1) {
            std::error_code ec;
            const std::string arg = Arguments.front().toStdString();
            if (std::filesystem::is_regular_file(arg, ec)) {
                modelFile_ = std::filesystem::absolute(arg, ec).string();
                named = true;
            } else {
                failure = "Cannot open \"" + arg + "\": no such file";
            }
        }
        // A failed load is reported only for a named file; a failed silent reopen of the last
        // model just starts a new one.
        if (!modelFile_.empty() && (named || GeneralPage->ReopenLast())) {
            const std::string file = modelFile_;
            try {
                FileDialogs->Load(file);
            } catch (const std::exception& e) {
                if (named)
                    failure = "Cannot open \"" + file + "\": " + e.what();
                FileDialogs->New();
            }
        } else {
            FileDialogs->New();
        }
        // modelFile_ takes the name FileDialogs ended with, so a name whose load failed is not
        // kept for the settings.
        modelFile_ = FileDialogs->FileName();
        // The areas are built here from the pages that ReadSettings remembered.
        SetLeftPage(ActivePage(0));
        SetRightPage(ActivePage(2));
        SetCenterPage(ActivePage(1));
        SetBottomPage(ActivePage(3));
        if (!storedBounds_ && !fullScreen_)
            FitFirstStart();
    } catch (const std::exception& e) {
        Application().HandleException(this, e);
    }
    if (!failure.empty()) {
        // Line breaks become spaces so the message fits the one-line panel; the tool tip repeats
        // the whole text.
        std::replace(failure.begin(), failure.end(), '\r', ' ');
        std::replace(failure.begin(), failure.end(), '\n', ' ');
        Panel0->setText(QString::fromStdString(failure));
        Panel0->setToolTip(Panel0->text());
    }
}

// ---- document callbacks

void TModelViewer::fileDialogsCheckModified(bool& modified) { modified = MDLEditor().Modified; }

void TModelViewer::fileDialogsClear()
{
    // A new model drops the last document, so Export Entity is disabled and modelFile_ is emptied.
    lastDocument_.clear();
    WriteQET1->setEnabled(false);
    MDLEditor().NewModel();
    modelFile_.clear();
}

void TModelViewer::fileDialogsFileNameChange()
{
    const std::string& name = FileDialogs->FileName();
    // The title names the file only for a native model; any other file shows just the program's
    // name.
    setWindowTitle(IsNative(name) ? QString("Mirel - %1").arg(QString::fromStdString(name)) : QString("Mirel"));
}

void TModelViewer::fileDialogsLoad(const std::string& fileName)
{
    // The state is set before the import starts, and FrameViewerStopAllPanes halts the panes'
    // playback first.
    lastDocument_ = fileName;
    WriteQET1->setEnabled(true);
    FrameViewerStopAllPanes();
    FileDialogs->SaveAsRequired = !IsNative(fileName);
    modelFile_ = fileName;
    try {
        MDLEditor().ImportByFileName(fileName);
    } catch (...) {
        // Nothing of the failed file stays: a later Save must not write an empty model over it.
        lastDocument_.clear();
        modelFile_.clear();
        WriteQET1->setEnabled(false);
        FileDialogs->SaveAsRequired = false;
        FileDialogs->SetFileName("");
        MDLEditor().NewModel();
        throw;
    }
}

void TModelViewer::fileDialogsStore(const std::string& fileName)
{
    // A save that fails changes nothing the window shows: the file was not written.
    MDLEditor().ExportByFileName(fileName);
    lastDocument_ = fileName;
    WriteQET1->setEnabled(true);
    // Exporting to another format keeps the window on the native model. With a.mdo open, storing
    // a.obj leaves FileName as a.mdo and SaveAsRequired false. With no native file yet, modelFile_
    // is empty, so SaveAsRequired becomes true.
    if (!IsNative(fileName)) {
        FileDialogs->SetFileName(modelFile_);
        FileDialogs->SaveAsRequired = !IsNative(modelFile_);
    } else {
        FileDialogs->SaveAsRequired = false;
        modelFile_ = fileName;
    }
}

// ---- commands

void TModelViewer::WriteQETClick()
{
    // The entity template is written for the last loaded or stored document, into that document's
    // folder.
    ExportEntityTemplate(Prompts(), lastDocument_, plat::extractFilePath(lastDocument_));
}

void TModelViewer::ImportObjectsClick()
{
    auto chosen = Prompts().chooseOpenFile("Open Model", MDLEditor().ImportFilter(), FileDialogs->InitialDir);
    // A cancelled choice gives no value, and nothing is merged.
    if (chosen)
        MDLEditor().MergeFile(*chosen);
}

void TModelViewer::FilesDropped(const QStringList& files)
{
    // The first native model among the dropped files is opened, and all the other files are
    // ignored.
    for (const QString& f : files)
        if (IsNative(f.toStdString())) {
            FileDialogs->Load(f.toStdString());
            modelFile_ = FileDialogs->FileName();
            return;
        }
    TBitmapFiler* pictures = TBitmapFiler::Instance();
    for (int i = 0; i < files.size(); ++i) {
        const std::string f = files[i].toStdString();
        if (!pictures->IsKnownExtension(ExtOf(f)))
            continue;
        // i counts every dropped file, so only pictures among the first three files are inserted
        // as skins.
        if (i >= 3)
            break;
        MDLEditor().ImportSkinInsert(f, false);
    }
    // All dropped mesh files go into a single ImportFrames call.
    std::vector<std::string> meshes;
    for (const QString& f : files)
        if (TMeshFiler::Instance().IsKnownExtension(ExtOf(f.toStdString())))
            meshes.push_back(f.toStdString());
    if (!meshes.empty())
        MDLEditor().ImportFrames(meshes);
}

void TModelViewer::PreferencesClick()
{
    // Before the dialog opens, the pages are filled from the live viewers and the editor, so the
    // dialog shows the values in use.
    if (SkinViewer) {
        SkinViewer->StoreOptions(SkinPage->Values);
        SkinPage->ShowValues();
    }
    if (FrameViewerExists())
        FrameViewerCopyPaneToOptions();
    SaveGeneralOptions();
    const int center = ActivePage(1);
    // The dialog opens on the sheet of the shown center page: the frame editor (0) opens sheet 1,
    // the skin editor (1) opens sheet 2, and anything else opens sheet 0.
    OptionsDlg->PageControl->setCurrentIndex(center == 0 ? 1 : center == 1 ? 2 : 0);
    // Only OK applies the pages back to the editor and the viewers.
    if (OptionsDlg->Execute() == QDialog::Accepted) {
        ApplyGeneralOptions();
        if (FrameViewerExists())
            FrameViewerApplyOptions();
        if (SkinViewer)
            SkinViewer->ApplyOptions(SkinPage->Values);
    }
}

void TModelViewer::FullScreenClick()
{
    if (!fullScreen_) {
        // The normal bounds are what the settings keep while the window is full screen.
        const QRect g = geometry();
        boundsLeft_ = g.left();
        boundsTop_ = g.top();
        boundsWidth_ = g.width();
        boundsHeight_ = g.height();
        fullScreen_ = true;
        // The size grip is turned off while the window is full screen and turned back on after.
        StatusBar->setSizeGripEnabled(false);
        showFullScreen();
    } else {
        fullScreen_ = false;
        StatusBar->setSizeGripEnabled(true);
        showNormal();
    }
}

void TModelViewer::ViewMenuPopup()
{
    FullScreen1->setChecked(fullScreen_);
    Toolbar1->setChecked(ToolBarVisible());
    Statusbar1->setChecked(StatusBarVisible());
    for (int a = 0; a < kAreaCount; ++a) {
        // A missing area checks its -1 item. The center area has no such item, so nothing is
        // checked for it while it is missing.
        const int page = areas_[a] ? ActivePage(a) : -1;
        for (QAction* item : PageItems[a])
            if (item->data().toInt() == page)
                item->setChecked(true);
    }
}

void TModelViewer::FrameViewerChange(QObject* pane)
{
    // Panel1 shows the measured rate over the requested rate: a 25 ms period with a requested 40
    // gives "40/40 fps".
    Panel1->setText(FrameRateStatus(PaneFramePeriod(pane), FrameViewerExists() ? PaneRequestedFrameRate(pane) : 40));
}

// ---- status line

void TModelViewer::statusModelChange()
{
    // An unusable model clears both panels; a usable one leaves them to the more specific events.
    if (!MDLEditor().ModelUsable()) {
        Panel0->clear();
        Panel1->clear();
    }
}

void TModelViewer::statusCurrentColorChange()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable())
        return;
    const int index = hub.CurrentColor;
    const TColor c = hub.GetCurrentColorMap().Palette().Colors(index);
    Panel0->setText(QString("Pal Color:%1  R:%2  G:%3  B:%4")
                        .arg(Pad3(index), Pad3(GetRValue(c)), Pad3(GetGValue(c)), Pad3(GetBValue(c))));
    int count = 0;
    // The count is the number of pixels in the current skin equal to the palette index, found by
    // visiting every pixel; with no skin the count is 0.
    if (TMDLBitmap* skin = hub.GetCurrentSkin())
        for (int y = 0; y < skin->Height(); ++y)
            for (int x = 0; x < skin->Width(); ++x)
                count += skin->Pixels(x, y) == index;
    Panel1->setText(QString("Count: %1").arg(count));
}

void TModelViewer::statusCurrentFrameChange()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable())
        return;
    TMDLFrame* frame = hub.GetCurrentFrame();
    Panel0->setText(QString("Frame:%1  %2")
                        .arg(Pad3(hub.CurrentFrameIndex), frame ? QString::fromStdString(frame->GetName()) : QString()));
    Panel1->clear();
}

void TModelViewer::statusSkinChange()
{
    // Refreshes only while the panel already shows a colour, so a skin or palette change does not
    // replace frame or vertex text.
    if (Panel0->text().startsWith("Pal Color:"))
        statusCurrentColorChange();
}

void TModelViewer::statusFrameCountChange()
{
    // Refreshes only while a frame is shown, for the same reason.
    if (Panel0->text().startsWith("Frame:"))
        statusCurrentFrameChange();
}

void TModelViewer::statusCurrentObjectChange()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable())
        return;
    // This changes the selection rather than the text: the vertex tool selects the current
    // object's vertices and the triangle tool its triangles. Any other tool does nothing.
    if (hub.CurrentTool == ToolVertex)
        hub.SelectObjectVertices();
    else if (hub.CurrentTool == ToolTriangle)
        hub.SelectObjectTriangles();
}

void TModelViewer::statusCurrentSkinVertexChange()
{
    TMDLEditor& hub = MDLEditor();
    const int i = hub.CurrentSkinVertexIndex;
    // An index outside the skin vertex list, -1 included, leaves both panels as they are.
    if (i < 0 || i >= hub.Model->SkinVertices->Count())
        return;
    const TMDLSkinVertex& v = hub.Model->SkinVertices->Items(i);
    TMDLBitmap* skin = hub.GetCurrentSkin();
    // Without a current skin the width is 0, so any s above 0 is reported as back.
    Panel0->setText(SkinVertexStatus(i, v.S, v.T, v.OnSeam != 0, skin ? skin->Width() : 0));
    Panel1->clear();
}

void TModelViewer::statusCurrentTriangleChange()
{
    const int i = MDLEditor().CurrentTriangleIndex;
    // Only -1 is skipped here.
    if (i != -1)
        Panel0->setText(QString("Triangle:%1").arg(Pad3(i)));
}

void TModelViewer::statusCurrentVertexChange()
{
    TMDLEditor& hub = MDLEditor();
    const int i = hub.CurrentVertexIndex;
    if (i == -1)
        return;
    Panel0->setText(QString("Frame Vertex:%1").arg(Pad3(i)));
    TMDLFrameList& frames = *hub.Model->Frames;
    // The owner object's name appears only for an index within the model's vertex count.
    if (i >= 0 && i < frames.ModelVertexCount())
        Panel1->setText(QString::fromStdString(hub.GetObjectName(int(frames.VertexInfo(i).Owner))));
}

void TModelViewer::statusModifyChange()
{
    SaveBtn->setEnabled(MDLEditor().Modified);
    // Every edit of the skin's pixels (a stroke, a fill, a colour replaced, a paste) marks the
    // model: the count of the current colour shown may have changed with it.
    if (MDLEditor().Modified)
        statusSkinChange();
}

void TModelViewer::appHint()
{
    // An empty hint clears the status message, which also ends hint mode.
    const QString hint = Application().Hint;
    if (hint.isEmpty())
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(hint);
}

// ---- window events

bool TModelViewer::CloseQuery()
{
    // The settings are written before the question (Cancel keeps them written), but settings
    // that cannot be written (a full or read-only settings folder) keep no one from closing:
    // the model's question comes first, then the failure is shown once.
    std::exception_ptr failure;
    {
        TSettingsFailures settings;
        // The embedded viewers write their settings before the window writes its own.
        settings.run([this] { CloseEmbeddedForms(this); });
        settings.run([this] { SaveSettings(); });
        failure = settings.first;
    }
    bool mayClose = false;
    // A failure inside CheckModified is reported and counts as not closing.
    Guarded([&] { mayClose = FileDialogs->CheckModified() == TFileDialogs::mrOk; });
    // settingsFailureShown_ tells closeEvent that the failure was already shown. When closing was
    // cancelled, the failure is not shown at all.
    settingsFailureShown_ = mayClose && failure;
    if (settingsFailureShown_)
        Guarded([&] { std::rethrow_exception(failure); });
    return mayClose;
}

bool TModelViewer::SessionEnding(bool allowsInteraction)
{
    // Without interaction, nobody is asked about the model: the settings are written and the
    // logout is always allowed.
    if (allowsInteraction)
        return CloseQuery();
    Guarded([&] {
        CloseEmbeddedForms(this);
        SaveSettings();
    });
    return true;
}

void TModelViewer::closeEvent(QCloseEvent* event)
{
    // Once a close has been agreed, closing_ accepts any further close event without asking again.
    if (closing_) {
        event->accept();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    closing_ = true;
    closed_ = true;
    // The option pages write their settings when they close; a settings store that already
    // failed is not reported again for each of them.
    std::exception_ptr failure;
    {
        TSettingsFailures settings;
        for (QWidget* page : {static_cast<QWidget*>(GeneralPage), FramePage, static_cast<QWidget*>(SkinPage),
                              static_cast<QWidget*>(ImpExpPage)})
            settings.run([page] {
                QCloseEvent ev;
                QCoreApplication::sendEvent(page, &ev);
            });
        failure = settings.first;
    }
    // Reported only if CloseQuery did not already show a settings failure.
    if (failure && !settingsFailureShown_)
        Guarded([&] { std::rethrow_exception(failure); });
    event->accept();
}

QStringList DroppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    // Non-local URLs are skipped, and null data gives an empty list.
    if (data)
        for (const QUrl& u : data->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
    return files;
}

void TModelViewer::dropEvent(QDropEvent* event)
{
    // Any exception from the base drop handling is reported through Guarded.
    Guarded([&] { TFormEx::dropEvent(event); });
}

bool TModelViewer::event(QEvent* event)
{
    // The status line shows the hint of the control under the mouse.
    if (event->type() == QEvent::StatusTip) {
        // The event is consumed here, so status tips never reach TFormEx.
        StatusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return TFormEx::event(event);
}

} // namespace mirel
