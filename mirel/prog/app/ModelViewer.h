#pragma once
// Mirel's main window: menus, tool bars, the two-panel status line, four page areas with
// the viewers, the document (new, open, save, recent models) through the editor hub, and
// the settings of the layout in the registry.
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <memory>
#include <string>

#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/Filedlgs.h"
#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/ui/qt/ProgressForm.h"
#include "mirel/prog/ui/qt/Splitter.h"
#include "mirel/prog/ui/qt/TimersQt.h"
#include "mirel/prog/ui/qt/ToolBarEx.h"
#include "orvik/hub/MDLEdit.h"

class QMenuBar;
class QMimeData;
class QStatusBar;
class QToolBar;

namespace mirel {

class TOptions;
class TModelViewerOptions;
class TImportExportOptions;
class TSkinViewerOptions;

// "Frame:%.3d"-style numbers: at least three digits with leading zeros.
QString Pad3(int value);
// The status line's texts, worked out from the hub's current items.
QString SkinVertexStatus(int index, int s, int t, bool onSeam, int skinWidth);
// Panel 1 for a pane playing: the frames per second shown, from the time between two frames
// (ms), and the frames per second asked for.
QString FrameRateStatus(double framePeriod, int requestedRate);
// The local files of a drop, in order; other addresses are left out.
QStringList DroppedLocalFiles(const QMimeData* data);
// A hint "short|long": the tool tip and the status tip.
void SetHint(QAction* action, const QString& hint);

class TModelViewer : public TFormEx {
    Q_OBJECT
public:
    explicit TModelViewer(QWidget* parent = nullptr);
    ~TModelViewer() override;

    // ---- menus
    QMenu *FileMenu, *ViewMenu, *UtilitiesMenu, *HelpMenu;
    QAction *NewModel1, *OpenModel1, *SaveModel1, *SaveModelAs1, *CloseModel1, *ImportObjects1, *ImportSkin1,
        *ExportSkin1, *ImportFrames1, *ExportFrame1, *ExportScene1, *ExportAllFrames1, *ImportTracks1,
        *ExportTracks1, *WriteQET1, *Exit1;
    QAction *Plugins1, *Preferences1, *FullScreen1, *Toolbar1, *Statusbar1, *ModelProperties1, *ColormapEditor1;
    // View menu page items by area (0 left, 1 center, 2 right, 3 bottom); the hidden item first
    // (none for the center).
    QList<QAction*> PageItems[4];
    QList<QAction*> UtilityItems;
    QAction *RenderingPerformance1, *FloatingPointSettings1, *MemoryUsage1, *TraceEvents1, *About1;

    // ---- tool bars: the cool bar and its bands
    QMenuBar* MenuBar;
    QToolBar* ToolBar;
    // Sets the form's drop and size settings: files dropped on the window open as the
    // program's own drops do.
    TFormExWrapper* FormExWrapper;
    TToolBarEx *FileBar, *LeftBar, *CenterBar, *RightBar, *BottomBar, *MiscBar;
    QAction *NewBtn, *OpenBtn, *SaveBtn, *SaveAsBtn, *ModelPropertiesBtn, *ColormapEditorBtn;
    // The page buttons by area, in tag order (-1 first, except for the center).
    QList<QAction*> PageButtons[4];

    // ---- status line
    QStatusBar* StatusBar;
    QLabel* Panel0;
    QLabel* Panel1;
    QString PanelText(int index) const;
    bool HintMode() const;

    // ---- page areas
    QWidget* MainPanel;
    THorzSplit* HSplitterLeft;
    THorzSplit* HSplitterRight;
    TVertSplit* VSplitter;
    QTabWidget* Area(int area) const { return areas_[area]; }

    // ---- components
    TFileDialogs* FileDialogs;
    TFileDialog* OpenDialog;
    TFileDialog* SaveDialog;
    orvik::TMDLObserver MDLObserver;
    TAppObserver* AppObserver;
    TOneShotTimer* StartupTrigger;
    TProgressFrm* ProgressFrm;
    TOptions* OptionsDlg;
    TModelViewerOptions* GeneralPage;
    QWidget* FramePage;
    TSkinViewerOptions* SkinPage;
    TImportExportOptions* ImpExpPage;

    // Questions and file choices of the document commands, the hub and the entity export;
    // Qt dialogs unless a test replaces them.
    void SetPrompts(plat::UserPrompts* prompts);
    plat::UserPrompts& Prompts();
    // The arguments after the program name.
    QStringList Arguments;

    // ---- state getters
    int ActivePage(int area) const;
    int LeftWidth() const;
    int RightWidth() const;
    int BottomHeight() const;
    bool ToolBarVisible() const;
    bool StatusBarVisible() const;
    const std::string& ModelFile() const { return modelFile_; }
    const std::string& LastDocument() const { return lastDocument_; }
    bool FullScreen() const { return fullScreen_; }

    // ---- pages
    void SetLeftPage(int page) { SetPage(0, page); }
    void SetCenterPage(int page) { SetPage(1, page); }
    void SetRightPage(int page) { SetPage(2, page); }
    void SetBottomPage(int page) { SetPage(3, page); }
    void SetPage(int area, int page);
    void BuildArea(int area);
    void CloseEmbeddedForms(QWidget* control);

    // ---- settings
    void ReadSettings();
    void WriteSettings();
    void ApplyGeneralOptions();
    void SaveGeneralOptions();
    void ApplyOptionsAndSettings();
    // Without stored window bounds: a share of the screen, and at least what the open
    // areas need to show their pages whole where the screen allows.
    void FitFirstStart();
    void SaveSettings();

    // ---- commands
    void FilesDropped(const QStringList& files);
    void PreferencesClick();
    void FullScreenClick();
    void ViewMenuPopup();
    void WriteQETClick();
    void ImportObjectsClick();
    void StartupTriggerTimer();
    void FrameViewerChange(QObject* pane);
    // Runs fn; an exception is shown by the application instead of leaving the handler.
    void Guarded(const std::function<void()>& fn);

    // The close query: viewers and settings saved, then the save question; false keeps the
    // window open. Settings that cannot be written are reported after the question and do
    // not keep the window open.
    bool CloseQuery();
    // The desktop session ends: with interaction as at close; false cancels the logout.
    bool SessionEnding(bool allowsInteraction);
    // Whether the window closed (the save question allowed it).
    bool Closed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void createMainPanel();
    void createComponents();
    void createOptions();
    QAction* item(QMenu* menu, const QString& caption, const QString& hint, const std::function<void()>& fn);
    QWidget* embed(QTabWidget* area, QWidget* form);
    void addPages(int area);
    void placeAreas();
    void showArea(int area, bool on);
    void pressPageButton(int area, int page);
    int pageCount(int area) const;

    void fileDialogsCheckModified(bool& modified);
    void fileDialogsClear();
    void fileDialogsFileNameChange();
    void fileDialogsLoad(const std::string& fileName);
    void fileDialogsStore(const std::string& fileName);

    void statusModelChange();
    void statusCurrentColorChange();
    void statusCurrentFrameChange();
    void statusFrameCountChange();
    void statusSkinChange();
    void statusCurrentObjectChange();
    void statusCurrentSkinVertexChange();
    void statusCurrentTriangleChange();
    void statusCurrentVertexChange();
    void statusModifyChange();
    void appHint();

    QTabWidget* areas_[4] = {};
    int active_[4] = {0, 0, 0, 0};
    int leftWidth_ = 145, rightWidth_ = 210, bottomHeight_ = 120;
    std::string modelFile_, lastDocument_;
    int boundsLeft_ = 0, boundsTop_ = 0, boundsWidth_ = 0, boundsHeight_ = 0;
    bool storedBounds_ = false;
    bool fullScreen_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool settingsFailureShown_ = false; // by the last close query that let the window close
    QActionGroup* pageGroups_[4] = {};
    QActionGroup* menuGroups_[4] = {};
    QAction* areaSeparators_[4] = {};
    plat::UserPrompts* prompts_ = nullptr;
    std::unique_ptr<plat::UserPrompts> ownPrompts_;
    std::unique_ptr<orvik::TSkinClipboard> skinClipboard_;
};

extern TModelViewer* ModelViewer;

// The program's pop-ups, made once after the main window: palette colours, layouts,
// render options and pivot limits.
void CreateProgramPopups();
void FreeProgramPopups();

} // namespace mirel
