#pragma once
// TSketa: the earlier edition's main frame. It holds the child windows of the open levels,
// the tree panel with the active level's tree, the pages below it, the tool bar, the status
// bar and the menus, and everything the levels share: settings, palette, off-screen buffer,
// texture browser and preferences.
#include "level-editor-mdi/gui/fbuild.h"
#include "level-editor-mdi/gui/mdi.h"
#include "level-editor-mdi/gui/prefs.h"

#include "level-editor-mdi/v1core/clipboard.h"
#include "level-editor-mdi/v1core/settings.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QInputDialog;
class QDialog;
class QCheckBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStackedLayout;
class QTabWidget;

namespace plat {
class ProfileFile;
class UserPrompts;
} // namespace plat
namespace vantor {
class TFastGraphBuffer;
class TPaintPanel;
class TQMovable;
class TTree2View;
class TCustomTree2View;
class TQPalette;
class TTree2Node;
class TMenuList;
class TfAttrEdit;
} // namespace vantor

namespace vantor1 {

class TTagTemplates;
class TTagEntityTemplate;
class TIEButton;
class TJPSplitter;
class TQuakeTextureViewer;

class TSketa : public QMainWindow, public TMdiHost, public TPrefHost, public TBuildHost {
    Q_OBJECT
public:
    // `iniFile`: the settings file beside the program.
    TSketa(plat::UserPrompts& prompts, std::filesystem::path iniFile, QWidget* parent = nullptr);
    ~TSketa() override;

    // Reads the settings and opens what they name; false when no game program is found or
    // picked (the program then ends).
    bool SketaCreate();
    // The first show: opens the command line's level, or a new one when it names no file.
    void SketaShow(const std::string& argument);

    // The level shown: every command, the tree panel, the property pages and the status bar
    // work on it. Set only through SetActiveChild.
    TfMdi* ActiveChild() const;
    // Makes a level the active one: its window on top, its tree, its file name and its
    // selection in the frame.
    void SetActiveChild(TfMdi* child);
    TQMap* ActiveMap() const;
    int ChildCount() const;
    void SetStatus(const std::string& text);
    std::string StatusText(int panel) const;
    void RedrawViews();

    // Commands.
    TfMdi* mNewClick();
    bool OpenFile(const std::string& fileName);
    void mOpenClick();
    bool sbSaveClick();
    bool mSaveAsClick();
    void mCloseClick();
    void Preferences1Click();
    void sbGridClick();
    void mAboutClick();
    // Help, "Context Sensitive" (F1): the help request of the focused control's context.
    void mContextHelpClick();
    // The context of the focused control, or of the nearest control around it that has one;
    // the page control's tabs take the active page's. 0 when none has one.
    int HelpContextOfFocus() const;
    // Opens the help at a context: the "entity" page's own context, while that page is shown,
    // stands for the help topic of the selected entity template (kept when none is selected).
    void HelpRequest(int context);
    static constexpr int kEntityHelpContext = 54;
    // Opens the help file (ShowHelp); tests record it instead.
    std::function<bool()> OpenHelpFile;
    void SetGrid(bool on);
    void SetSnap(bool on);
    void SetGridSize(int size);
    void ShowGridStatus();
    // "+"/"=" and "-": the grid size doubles or halves within 2..2048; true when consumed.
    bool SketaKeyPress(QChar key);
    int GridSize() const { return gridSize_; }
    bool GridIsOn() const { return gridOn_; }
    bool SnapOn() const { return snapOn_; }
    const TVantor1Settings& Settings() const { return settings_; }
    TQuakeTextureViewer* TexView() const { return texView_; }
    TfPreferences* Preferences() const { return prefs_.get(); }

    bool ImportMap(const std::string& fileName);
    void mImportMAPClick();
    bool mExportClick();
    bool mExportAsClick();
    void mRevertClick();
    void DeleteSelection();
    // Tag 0 copies, tag 1 cuts.
    void mCutClick(int tag);
    void Paste1Click();
    void mNewBrushGroupClick();
    void TexViewDblClick();
    void sbModeClick(int mode);
    void ShowPlanes();
    void lbPlanesClick(int item);
    void lbPlanesDblClick(int item);
    int SelectedFace() const { return selectedFace_; }
    // Shows the face dialog modally; tests answer it themselves.
    std::function<bool(class TfPlane&)> ExecPlaneDialog;
    QListWidget* lbPlanes;
    // The next node after the selected one whose text begins with `text`, without case.
    void FindInTree(const std::string& text);
    // Edit > "Find...": the find dialog, which stays open between searches.
    void Find1Click();
    QDialog* findDialog = nullptr;
    QLineEdit* findText = nullptr;
    // Selects the entity closest to the point typed as "x y z"; an empty text does nothing.
    void FindEntityAt(const std::string& text);
    // Answers the one-line questions ("Find Entity At...") instead of the user (tests).
    std::function<bool(QInputDialog&)> FillLinePrompt;
    void pmTreePopup(const QPoint& at);
    void pmhideClick(bool show);
    void pmCenterViewClick();
    void lbDblClick();
    void cbENewClick();
    void cbEDelClick();
    std::function<bool(vantor::TfAttrEdit&)> ExecAttrDialog;
    TQClipBoard& ClipBoard() { return clipboard_; }

    // The map tree's selection becomes the map's.
    void TreeChange(vantor::TTree2Node* node);
    void ShowProperties(bool refill, bool fromHandle) override;
    void ShowStatus(const std::string& text) override { SetStatus(text); }
    // False when nothing was applied: a refused number (named on the status bar, the panel
    // refilled) or nothing selected.
    bool ApplyProperties();

    QWidget *brPropPanel, *enPropPanel;
    QLineEdit *tbBName, *tbsx, *tbsy, *tbsz, *tbrx, *tbry, *tbrz, *tbtx, *tbty, *tbtz, *tbhx, *tbhy, *tbhz;
    QLineEdit *tbEName, *tbEtx, *tbEty, *tbEtz;
    QLabel* lbBrushClass;
    QListWidget* lbAttributes;
    QWidget* shearRow;

    // TMdiHost
    vantor::TFastGraphBuffer& WireBuffer() override { return *buffer_; }
    std::uint32_t Color(int element) const override { return colors_[element]; }
    bool GridOn() const override { return gridOn_; }
    // Drags snap while both the grid and snapping are on, as in the level editor.
    std::int32_t SnapGrid() const override { return gridOn_ && snapOn_ ? gridSize_ : 0; }
    int LabelMode() const override { return settings_.labels; }
    const TTexturePictures* Pictures() const override;
    bool SaveChild(TfMdi* child) override;
    void ChildClosing(TfMdi* child) override;
    void ChildActivated(TfMdi* child) override;
    plat::UserPrompts& Prompts() override { return prompts_; }
    bool TemplateDragOver(QObject* source) const override { return IsTemplateSource(source) && ActiveChild(); }
    void TemplateDrop(QObject* source, TVPic& pane) override { DropTemplateOnView(source, pane); }
    bool refusedOutside(vantor::TQMovable& placed);
    QWidget* TreePanel() override { return treepanel; }

    // "Build Level...": the build dialog on the active level.
    void mBuildClick();
    // Shows the build dialog modally; tests answer it themselves.
    std::function<void(TFBuild&)> ExecBuildDialog;
    // Runs the written batch through the suite's batch interpreter where the user sees it.
    std::function<void(const std::filesystem::path& batrun, const std::filesystem::path& batch)> RunBatch;

    // Templates: the brush and entity libraries of the program's template folders.
    TTagTemplates& Templates() { return *templates_; }
    vantor::TTree2View *twBrushLoader, *tvEntity;
    vantor::TPaintPanel* pbBrushLoader;
    void LoadTemplateLibraries();
    void twBrushLoaderChange(vantor::TTree2Node* node);
    // A new brush of the brush tree's selected template with the browser's current texture on
    // every face and origin (0, 0, 0), or none; an entity of the entity tree's likewise.
    TQBrush* NewTemplateBrush();
    TQEntity* NewTemplateEntity();
    // The template of the entity tree's selected template node; none for a category or no selection.
    const TTagEntityTemplate* SelectedEntityTemplate() const;
    bool IsTemplateSource(QObject* source) const;
    // A template dropped on a view of the active level.
    void DropTemplateOnView(QObject* source, TVPic& pane);

    // The map tree: drags, drops, in-place names and the sort order of siblings.
    void TreeMouseDown(vantor::TCustomTree2View* tree, Qt::MouseButton button, int x, int y);
    void TreeMouseUp(vantor::TCustomTree2View* tree, Qt::MouseButton button);
    bool TreeDragOver(vantor::TCustomTree2View* tree, QObject* source, int x, int y);
    void TreeDragDrop(vantor::TCustomTree2View* tree, QObject* source, int x, int y);
    static int CompareTreeNodes(vantor::TTree2Node* a, vantor::TTree2Node* b);
    void MakeHiddenImages();
    std::vector<QIcon> TreeImages() const { return treeImages_; }

    // Moving an object to another entity or group (the copy takes the old one's place).
    bool MoveSelectedTo(vantor::TQMovable* target, vantor::TTree2Node* targetNode);
    void SetMoveTarget(vantor::TTree2Node* node);
    vantor::TQMovable* MoveTarget() const;
    void pmMoveToClick();
    void ClearMoveTarget(const QObject* child);
    void pmNegBrushClick();
    void mpastehereClick();
    // Tag 0: every face of the brush; tag 1: the faces with the selected face's texture.
    void pmCopyTexClick(int tag);
    void mGroupLoadClick();
    void mGroupSaveClick();
    void mTexManClick();
    void BuildInternetMenu();
    void cbIntegClick();
    void lbIntegClick(int row);
    QPushButton* cbInteg;
    QCheckBox* cbIvis;
    QListWidget* lbInteg;
    QMenu* pmTexture;
    QMenu* mInternet;
    QMenu* mWindow;
    QAction* mGroupSave;
    // The texture manager shown modally; tests answer it themselves.
    std::function<void(QDialog&)> ExecTextureManager;
    // The menu of the map tree's pop-up as it would open now (tests look at its items).
    std::unique_ptr<QMenu> MakeTreeMenu();
    // Items of the "Window" menu's list of open levels.
    void RefreshWindowMenu();

    // TBuildHost
    std::string BuildExportName() const override;
    TBuildChoices& BuildChoices() override { return settings_.build; }
    std::string BuildGameProgram() const override { return settings_.quakeLocation; }
    std::string BuildGameOptions() const override { return settings_.quakeCmdLine; }
    bool ExportForBuild(bool visibleOnly) override;
    std::filesystem::path BuildFolder() const override;
    void RunBuildBatch(const std::filesystem::path& batch) override;
    plat::UserPrompts& BuildPrompts() override { return prompts_; }

    // TPrefHost
    TPrefValues PrefValues() const override;
    void ApplyPreferences(const TPrefValues& values, bool colorsChanged, bool wadsChanged) override;

    QMdiArea* mdiArea;
    QWidget* Panel2;
    TIEButton *sbNew, *sbOpen, *sbSave, *sbExprot, *sbBuild, *sbCut, *sbCopy, *sbPaste, *sbGrpAdd, *sbGrid;
    TIEButton *sbScale, *sbRot, *sbShear;
    QWidget* OuterLeftPanel;
    QWidget* treepanel;
    TJPSplitter* JPSplitter1;
    QTabWidget* pgLevel;
    QWidget *tsProp, *tbtex, *tsBrush, *tsEntity, *tsInteg;
    QAction *mGridOn, *mSnap;
    QMenu* mReopen;
    vantor::TMenuList* mHist;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildMenus();
    void buildProperties();
    void fieldEntered(QLineEdit* field);
    void fieldLeft(QLineEdit* field);
    // Enter applies the field, Escape gives back the text it had when it got the focus.
    void fieldKey(QLineEdit* field, int key);
    void buildToolBar();
    void SketaDestroy();
    bool saveTo(TfMdi* child, const std::string& fileName);
    // Another open window whose level is that file, if any.
    TfMdi* otherWindowHolding(const TfMdi* child, const std::string& fileName) const;
    // True (and said) when another window holds the file a save would write.
    bool refuseHeldFile(const TfMdi* child, const std::string& fileName);
    // Asks before a save replaces a file that is there, also one whose name differs only in
    // case; false (and a status text) on No. On Yes `file` names the file that is there.
    bool mayReplace(std::string& file);
    // The level's file name, its window's caption and, for the active level, status panel 1.
    void nameChild(TfMdi* child, const std::string& fileName);
    void WarnNoTextures();
    void setMode(int mode);
    void shareDrawSettings();
    void replaceLoneUntitled();
    bool exportTo(TfMdi* child, const std::string& fileName, const std::string& suffix, bool visibleOnly);
    QMdiSubWindow* addChild(TfMdi* child, const std::string& title);
    QMdiSubWindow* subWindowOf(const TfMdi* child) const;
    // The area activated a window: the user's choice, or its going back to an earlier one.
    void subWindowActivated(QMdiSubWindow* sub);
    // A child window whose map reads with the frame's templates.
    TfMdi* newChild();
    void expandFirstNode(TfMdi* child, bool allLevels);
    void hookTree(vantor::TTree2View* tree);
    void buildTemplatePages();
    void buildIntegrityPage();
    void drawBrushPreview(QPainter& canvas);
    vantor::TQMovable* addObjectUnder(TfMdi* child, vantor::TQMovable* object, vantor::TQMovable* into);

    plat::UserPrompts& prompts_;
    std::filesystem::path iniFile_;
    std::unique_ptr<plat::ProfileFile> ini_;
    TVantor1Settings settings_;
    TQClipBoard clipboard_;
    TColors colors_ = DefaultColors();
    std::unique_ptr<vantor::TQPalette> palette_;
    std::unique_ptr<vantor::TFastGraphBuffer> buffer_;
    std::unique_ptr<TfPreferences> prefs_;
    TQuakeTextureViewer* texView_ = nullptr;
    QStackedLayout* treeStack_ = nullptr;
    std::unique_ptr<TTexturePictures> pictures_;
    QLabel* status_[5] = {};
    std::uint16_t gridSize_ = 64;
    bool gridOn_ = false;
    bool snapOn_ = false;
    bool created_ = false;
    bool shown_ = false;
    bool editing_ = false;
    int selectedFace_ = -1;
    QString editText_;
    std::unique_ptr<TTagTemplates> templates_;
    std::unique_ptr<TStatusReport> statusReport_;
    std::vector<QIcon> treeImages_;
    // The drag source node and the tick before which no drag starts.
    vantor::TTree2Node* dragNode_ = nullptr;
    std::int64_t dragTick_ = 0;
    // The move target lives in one child window's map only. Held as a QObject: it is compared
    // while the window is being destroyed, when it is no TfMdi any more.
    QPointer<QObject> moveChild_;
    vantor::TQMovable* moveTarget_ = nullptr;
    QPointer<TfMdi> integChild_;
    // The active level, and the one whose tree and file name the frame shows.
    QPointer<TfMdi> active_, shownChild_;
    // A press or key in the level windows is being handled.
    bool userInArea_ = false;
};

} // namespace vantor1
