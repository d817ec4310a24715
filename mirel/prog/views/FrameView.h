#pragma once
// The frame editor: the current frame in one to four 3-D panes arranged by one of 13
// layouts in nested splitter windows, with the tool bar that switches the current pane's
// view, the zoom, resolution and snapshot menus, and the vertex, triangle and object
// pop-up menus of the current tool.
#include <QTimer>
#include <functional>
#include <string>

#include "mirel/prog/frame/qt/MdlFrame.h"
#include "mirel/prog/ui/qt/Filedlgs.h"
#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/ui/qt/SplitWnd.h"
#include "mirel/prog/ui/qt/ToolBarEx.h"
#include "orvik/hub/MDLEdit.h"

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace mirel {

class TFrameViewerOptions;

// Where the picture painted in skin recording mode goes.
enum TRenderedSkinChoice { rsInsertNew = 0, rsReplaceCurrent = 1, rsDiscard = 2 };

class TFrameViewer : public TFormEx {
    Q_OBJECT
public:
    // hub: the editor hub to show (the program's one hub when none is given).
    explicit TFrameViewer(QWidget* parent = nullptr, orvik::TMDLEditor* hub = nullptr);
    ~TFrameViewer() override;

    orvik::TMDLEditor& Hub() const { return *hub_; }

    // ---- components
    TSplitterWnd* SplitterWnd = nullptr;
    TToolBarEx* ToolBarEx1 = nullptr;
    QPushButton* FocusBtn = nullptr;
    orvik::TMDLObserver MDLObserver;
    QTimer StartupTimer;
    TFileDialog* SnapshotSaveDialog = nullptr;
    TFileDialogs* SnapShotDialogs = nullptr;
    QMenu* SnapShotMenu = nullptr;
    QMenu* ZoomMenu = nullptr;
    QMenu* ResolutionMenu = nullptr;
    QMenu* TriangleMenu = nullptr;
    QMenu* VertexMenu = nullptr;
    QMenu* ObjectMenu = nullptr;

    QToolButton* StopBtn = nullptr;
    QToolButton* PlayBtn = nullptr;
    QToolButton* ToolButton1 = nullptr; // front
    QToolButton* ToolButton2 = nullptr; // back
    QToolButton* ToolButton3 = nullptr; // top
    QToolButton* ToolButton4 = nullptr; // bottom
    QToolButton* ToolButton5 = nullptr; // right
    QToolButton* ToolButton6 = nullptr; // left
    QToolButton* ViewWeaponBtn = nullptr;
    QToolButton* SpeedButton7 = nullptr; // optimal viewing distance
    QToolButton* LookAtBtn = nullptr;
    QToolButton* Btn0 = nullptr;
    QToolButton* Btn1 = nullptr;
    QToolButton* Btn2 = nullptr;
    QToolButton* Btn3 = nullptr;
    QToolButton* LightingEnableBtn = nullptr;
    QToolButton* SnapLightBtn = nullptr;
    QToolButton* ShowWireFrameBtn = nullptr;
    QToolButton* ShowBonesBtn = nullptr;
    QToolButton* ToolButton23 = nullptr; // render options
    QToolButton* ToolButton24 = nullptr; // layout
    QToolButton* ToolButton19 = nullptr; // zoom menu
    QToolButton* ToolButton20 = nullptr; // resolution menu
    QToolButton* ToolButton21 = nullptr; // snapshot menu

    // ---- fields
    int Layout = 0;
    int PaneCount = 0;
    TMDLFramePaintBox* Panes[4] = {nullptr, nullptr, nullptr, nullptr};
    bool FullResolution[4] = {false, false, false, false};
    // Fired with the pane as sender whenever a pane's shown frame changes.
    std::function<void(QObject* sender)> OnFrameChange;
    int CurrentPaneIndex = 0;
    TMDLFramePaintBox* CurrentPane() const { return PaneCount > 0 ? Panes[CurrentPaneIndex] : nullptr; }

    // Asks where a rendered skin goes; a "Rendered Skin" question unless replaced.
    std::function<TRenderedSkinChoice()> AskRenderedSkin;
    // Shows the rendering performance figures of a pane; a message box unless replaced.
    std::function<void(const TPerformanceInfo& info, bool usable)> ShowPerformanceForm;

    // ---- operations for the main window
    void ApplyOptions();
    void CopyPaneToOptions();
    void StopAllPanes();
    void ShowPerformance();

    // ---- settings
    void LoadSettings();
    void SaveSettings();
    void ReadSettings();
    void WriteSettings();

    // ---- layout and panes
    void SetLayout(int layout);
    void SelectPane(int index);
    // Fits the model into every pane (after a layout build, the first show, a model load).
    void FitPanes();
    void UpdatePanePopups();
    void UpdateCaption();
    void SetPaintMode(int mode);
    void StartSkinRecording();
    void FinishSkinRecording();

    // ---- tool bar and menu handlers
    void ViewMenuClick(int tag);
    void ViewModeClick(int mode);
    void PlayBtnClick();
    void StopBtnClick();
    void CalcDistanceClick();
    void LookAtBtnClick();
    void LightingEnableBtnClick();
    void SnapLightBtnClick();
    void ShowWireFrameBtnClick();
    void ShowBonesBtnClick();
    void SwitchViewsBtnClick();
    void SwitchLayoutBtnClick();
    // The render option and layout drop-downs' answers.
    void RenderPrefsChosen(std::uint8_t bits);
    void LayoutChosen(int layout);
    void ZoomCmdBtnCheckItem();
    void ZoomCmdBtnItemClick(QAction* item);
    void ResolutionCmdBtnCheckItem();
    void ResolutionCmdBtnItemClick(QAction* item);
    void SnapshotToClipboard();
    void SnapshotToFile();
    void RecordAnimationToFile();
    void SnapShotDialogsStore(const std::string& fileName);
    void VtxTriObjMenuPopup(QMenu* menu);
    void AssignToObjectClick(int object);
    void NewObjectFromSelection();
    void MakeTriangle();
    void EditObjectJoints();
    // The render option byte of the current pane.
    std::uint8_t RenderOptionBits() const;
    // Finds a tool-menu item by its caption.
    QAction* MenuItem(QMenu* menu, const QString& caption) const;

    // ---- form events
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool& handled);
    void FormClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildMenus();
    TMDLFramePaintBox* addPane(TPane* pane);
    TSplitterWnd* addSubSplitter(TPane* pane, TOrientation orientation);
    void frameEditMouseDown(TMDLFramePaintBox* pane);
    void guarded(const std::function<void()>& action);
    void fillObjectList(QMenu* submenu);
    void startupTimerTimer();

    orvik::TMDLEditor* hub_;
    bool shownOnce_ = false;
};

// The one frame editor window, or null.
extern TFrameViewer* FrameViewer;

} // namespace mirel
