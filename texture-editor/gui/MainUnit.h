#pragma once
// The MDI frame: the global palette, the window restorer, the status bar every window
// writes to, the tool bars of the frame and of the active child, and the link menu.
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "texture-editor/gui/Settings.h"
#include "texture-editor/core/PaletteUnit.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolButton;
class QAction;

namespace dappen {

class TFormBrowser;
class TfEditorForm;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TMy256Palette* GlobalPalette = nullptr;
    std::unique_ptr<TWinRestorer> WinRestorer;

    QMdiArea* MdiArea;
    QStatusBar* HintBar;
    QWidget *MainFormToolBar1, *FormBrowserToolBar, *EditorFormToolBar, *MainFormToolbar2;
    QToolButton *sb_NewWadFile, *sb_FileOpen, *sb_Preference;
    QToolButton *fb_sb_FileSave, *fb_sb_EditNew, *fb_sb_EditCut, *fb_sb_EditCopy, *fb_sb_EditPaste,
        *fb_sb_EditViewDetailed;
    QToolButton *ef_sb_CopyGraphic, *ef_sb_EditPaste, *ef_sb_EditLoad, *ef_sb_EditSaveAs, *ef_sb_ViewZoomIn,
        *ef_sb_ViewZoomOut, *ef_sb_ViewTiled, *ef_sb_EditResample;
    QToolButton *sb_TileHorizontally, *sb_TileVertical, *sb_WindowCascade;
    QMenu *FileMenu, *WindowMenu, *HelpMenu, *mInternet;

    void ShowStatus(const std::string& text);
    // Loads the file of the GlobalPalettePath setting as the global palette; a failure is
    // shown with what the user can do, and the palette stays as it was.
    bool LoadGlobalPalette();
    void UpdateToolBar(QWidget* child, const std::vector<bool>& flags);
    // Opens a library file as a new browser; the file dialog asks for the name when none is given.
    void FileOpen();
    void OpenLibraryFile(const std::string& fileName);
    void NewWadClick();
    void FileOpenClick();
    void FileExitClick();
    void SaveWorkspace1Click();
    void BuildInternetMenu();
    void InternetItemClick(QAction* item);
    void HelpTopicsClick();
    void AboutClick();
    void sb_PreferenceClick();
    void TileHorizontallyClick();
    void TileVerticallyClick();
    void WindowCascadeClick();
    void ArrangeIcons();
    // With no child left, neither child tool bar shows.
    void FormMouseMove();

    // The active child, typed; fails as an invalid cast when it is of the other kind or missing.
    TFormBrowser& ActiveBrowser() const;
    TfEditorForm& ActiveEditor() const;
    // Places a child window in the frame and shows it.
    QMdiSubWindow* AddChild(QWidget* child);
    // The menus of the active child merged before the Window and Help menus.
    void MergeMenus();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormCreate();
    // Children one after another in `stacking` direction, each across the whole other one.
    void TileChildren(Qt::Orientation stacking);
    bool shownOnce_ = false;
    QAction *fileNewWad_, *fileOpen_, *fileSaveWorkspace_, *fileExit_;
};

extern TMainForm* MainForm;

} // namespace dappen
