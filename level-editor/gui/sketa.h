#pragma once
// Vantor's main window: the map tree and pages on the left, the four view panes on the right,
// the menus, the two tool bars and the status bar; it owns the map, the clipboard, the
// texture list, the palette and the shared off-screen buffer.
#include "level-editor/core/clipboard.h"
#include "level-editor/core/map.h"
#include "level-editor/core/templates.h"
#include "level-editor/gui/core_settings.h"
#include "level-editor/gui/vpic.h"
#include "level-editor/common/widgets/tree2view.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QInputDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace plat {
class ProfileFile;
class UserPrompts;
}

namespace vantor {

class TMenuList;
class TInternetMenu;
class THintTree;
class TQuakeTextureViewer;
class TQPalette;
class TTextureList;
class TSketa;

// The map tree as the map sees it.
class TMapTreeView : public TTree2View, public TMapTree {
    Q_OBJECT
public:
    explicit TMapTreeView(QWidget* parent = nullptr);
    void BeginUpdate() override { TTree2View::BeginUpdate(); }
    void EndUpdate() override { TTree2View::EndUpdate(); }
    TTreeNodeRef* AddChildObject(TTreeNodeRef* parent, const std::string& text, TQMovable* data) override
    {
        return TTree2View::AddChildObject(parent, text, data);
    }
    void SortChildren(TTreeNodeRef* parent) override { TTree2View::SortChildren(parent); }
    void Clear() override { Items()->Clear(); }
    TTreeNodeRef* FirstNode() override { return Items()->GetFirstNode(); }
    void SelectNode(TTreeNodeRef* node) override;
    void SetChangeEventEnabled(bool enabled) override { changeEnabled_ = enabled; }
    bool ChangeEventEnabled() const { return changeEnabled_; }

private:
    bool changeEnabled_ = true;
};

// A template library's folder tree shown in one of the window's template trees.
class TTemplateTreeAdapter : public TTemplateTreeView {
public:
    TTemplateTreeAdapter(THintTree* view, TQMoveableLoader& loader);
    void TemplatesRebuilt(TQMoveableLoader& loader) override;
    void TemplateNodeAdded(TQMoveableLoader& loader, TTemplateNode& node) override;
    static TTemplateNode* NodeOf(const TTree2Node* node)
    {
        return node ? static_cast<TTemplateNode*>(node->Data()) : nullptr;
    }

private:
    TTree2Node* add(TTree2Node* parent, TTemplateNode& node);
    THintTree* view_;
    TQMoveableLoader& loader_;
};

// Implemented by the dialog units when they are linked: sets the handlers of the game setup,
// build, preferences, texture manager and integrity commands and the game selection.
void InstallVantorDialogs(TSketa& window) __attribute__((weak));

class TSketa : public QMainWindow, public TVPicHost, public TProjectWindow, public TStatusSink {
    Q_OBJECT
public:
    // The settings file is opened from `iniPath` (tests give a temporary one); prompts are the
    // window's questions and file choices.
    TSketa(const std::filesystem::path& iniPath, plat::UserPrompts& prompts, QWidget* parent = nullptr);
    ~TSketa() override;

    // --- the two services every command uses
    void SetStatus(const std::string& text);
    // Runs a handler; an error it raises is shown in a message box and ends only that handler.
    bool Guarded(const std::function<void()>& action) override;
    void RedrawViews() override;
    void ResetViews();

    // --- program start
    // The first show: window state and bounds, then the command-line file or a new project.
    void SketaShow(const std::string& commandLineFile);
    bool SketaCloseQuery();
    void SketaActivate();
    // The group library: the selected group to a file, a file as a new top-level group.
    void SaveGroupLibrary();
    void LoadGroupLibrary();
    void SketaDestroy();

    // --- file commands
    void mNewClick();
    void mOpenClick();
    bool OpenFile(const std::string& fileName);
    void mRevertClick();
    bool sbSaveClick();
    bool mSaveAsClick();
    void mImportMAPClick();
    bool ImportMapFile(const std::string& fileName);
    void mExportClick();
    void mExportAsClick();
    void mAboutClick();

    // --- grid, snap, modes
    void mGridOnClick();
    void mSnapClick();
    void SetGridSize(std::int64_t size);
    void mGridbigClick();
    void mGridSmallClick();
    // "+"/"=" and "-": true when the key was taken.
    bool GridKey(const QString& text);
    void SetEditMode(std::uint8_t mode);
    void CycleEditMode();
    void SetPasteMode(std::uint8_t mode);
    void CyclePasteMode();
    void StorePasteBoxes();
    void mFindEntityAtClick(const std::string& answer);
    void LoadClearPointFile();

    // --- map tree
    void TreeChange(TTree2Node* node);
    void mDeleteClick();
    void sbCutClick(bool cut);
    void sbPasteClick();
    void mpastehereClick();
    void pmShowHideClick(bool show);
    void pmEmptyGroupClick(bool empty);
    void pmCenterViewClick();
    void pmNormalizeBrushClick();
    void pmNegBrushClick();
    void MoveObjectTo(TTree2Node* source, TTree2Node* target);
    void pmMoveToClick();
    void SetMoveTarget(TQMovable* object);
    bool fDialogFind(const std::string& text);
    void RefillTree();
    // Sets the tree pop-up's items for the selected node before it opens.
    void pmTreePopup();
    void TreeTemplateDrop(TTree2Node* target, TemplateKind kind);

    // --- view-pane pop-up
    void ShowPanePopup(TVPic* pane, const QPoint& globalPos) override;
    void SetPaneMode(TVPic* pane, std::uint8_t mode);

    // --- TVPicHost
    void FillProperties() override;
    void ShowStatus(const std::string& text) override { SetStatus(text); }
    bool GridOn() const override { return gridOn_; }
    std::int32_t LabelMode() const override { return settings_.labels; }
    TFastGraphBuffer& WireBuffer() override;
    const TTextureList* Textures() const override;
    TemplateKind TemplateSource(QObject* source) const override;
    const TQBrush* CurrentBrushTemplate() const override;
    bool AssignEntityTemplate(TQEntity& entity) const override;
    const TQGroup* CurrentGroupTemplate() const override;
    std::string CurrentTexture() const override;
    void AddObjectNode(TQMovable* object, TQMovable* container) override;

    // --- state
    TQMap& Map() { return *map_; }
    TQClipBoard& ClipBoard() { return clipboard_; }
    TVPic* Pane(int i) const { return panes_[static_cast<std::size_t>(i)].get(); } // UL, UR, LL, LR
    TPaintPanel* PanePanel(int i) const { return panels_[static_cast<std::size_t>(i)]; }
    std::uint16_t GridSize() const { return gridSize_; }
    bool SnapOn() const { return snapOn_; }
    std::uint8_t EditMode() const { return editMode_; }
    // Set while a property text field has the focus: grid keys and Delete leave it alone.
    void SetTextEditing(bool on) { textEditing_ = on; }
    bool TextEditing() const { return textEditing_; }
    std::uint8_t PasteMode() const { return pasteMode_; }
    TQMovable* MoveTarget() const { return moveTarget_; }
    const std::string& ProjectFolder() const { return projectFolder_; }
    plat::ProfileFile& Ini() { return *ini_; }
    // The questions and file choices of the window and its dialogs.
    plat::UserPrompts& Prompts() { return prompts_; }
    TSketaSettings& Settings() { return settings_; }
    std::string StatusText(int panel) const;
    TMenuList& RecentFiles() { return *mHist_; }
    TInternetMenu& InternetMenu() { return *internet_; }
    // The game change's steps on the window's own parts. A palette that cannot be read leaves
    // the default colours and says so on the status bar; the texture list starts empty with
    // the palette's translation; the off-screen picture and the rasteriser follow the palette.
    void LoadGamePalette(const std::string& fileName);
    // The entity templates' folder of the current game.
    void SetEntityFolder(const std::string& folder);
    // After the texture set changed: the browser shows the new list.
    void TexturesLoaded();
    const TQPalette* GamePalette() const { return palette_.get(); }

    TBrushLoader& BrushLoader() { return *brushLoader_; }
    TEntityLoader& EntityLoader() { return *entityLoader_; }
    TGroupLoader& GroupLoader() { return *groupLoader_; }

    // --- TProjectWindow and TStatusSink
    void StoreLayout(TProjectLayout& layout) override;
    void ApplyLayout(const TProjectLayout& layout) override;
    void SetStatusText(const std::string& text) override { SetStatus(text); }
    const TQBrush* TemplateBrush(const std::string& name) override;
    std::string FirstNormalTexture() override;
    TTextureList& TextureList() { return *textures_; }

    // The map's export file name; a name without a folder (an untitled level's "untitled.map")
    // counts from the writable program folder, where the build runs, not from wherever the
    // program was started.
    std::string ExportFileName() const;

    // Set by the dialog units (InstallVantorDialogs); commands without one are disabled.
    std::function<void()> mGameSetupClick, mBuildClick, Preferences1Click, sbGridClick, mTexManClick, IntegrityGoClick;
    // Selects a game: palette, textures, entity folder. Without it the level has no game.
    std::function<void(int index)> SelectGame;
    // The game radio buttons "rbgame<N>" of the level panel, one per configured game (made again
    // after the game setup may have added one); a click selects its game.
    void BuildGameRadios();
    void NewGameRadioClick(QRadioButton* radio);
    // Checks the current game's button without running its click handler (none without a game).
    void CheckGameRadio();
    QRadioButton* LastGameRadio() const { return lastGameRadio_; }
    // Fills the property pages from the selection.
    std::function<void()> OnFillProperties;
    // Answers the one-line questions ("Find Entity At...") instead of the user (tests).
    std::function<bool(QInputDialog&)> FillLinePrompt;
    std::int32_t currentGame = -1;

    // Controls by their form names.
    TMapTreeView* tvMap;
    QTabWidget* pgLevel;
    QWidget *tsProp, *tbtex, *tsInteg, *tsGroup, *tsEntity, *tsBrush;
    QGroupBox *brPropPanel, *enPropPanel, *lvPropPanel;
    TQuakeTextureViewer* TexView;
    QListWidget* lbPlanes;
    THintTree *twGroupLoader, *tvEntity, *twBrushLoader;
    TPaintPanel* pbBrushLoader;
    QToolBar *Toolbar97, *tb97Paste;
    QLineEdit *tb97sx, *tb97sy, *tb97sz;
    QToolButton *sbMode, *sbPasteMode;
    QMenu *mFile, *mEdit, *mGrid, *mHelp, *mReOpen, *mInternet, *pmTree, *pmViewOpt, *pmMode, *pmAdd;
    QAction *aGridOn, *aSnap, *pmShow, *pmhideall, *pmMoveTo, *pmPaste, *pmPasteHere, *pmGroupItem,
        *pmEntityItem, *pmBrushItem, *pmEmptyGroupItem, *pmNormalize, *pmNegBrush, *pmDelete, *pmCut, *pmCopy,
        *pmRename;
    std::array<QAction*, 3> modeItems{};
    std::array<QAction*, 3> pasteItems{};
    std::array<QAction*, 7> viewItems{};

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    // Selection, drag-over and drop of one template tree, each under the exception guard.
    void wireTemplateTree(THintTree* tree, TQMoveableLoader& loader);
    void layoutPanes();
    void buildMenus();
    void buildToolBars();
    void updateGridPanels();
    bool askSaveChanges();
    void afterLoad(const std::string& fileName);
    // Asks before a save replaces a file that is there, also one whose name differs only in
    // case; false (and a status text) on No. On Yes `file` names the file that is there.
    bool mayReplace(std::string& file);
    // One width for the brush, entity and level panels: that of the widest.
    void evenPropertyPanels();
    bool exportTo(const std::string& fileName, bool fullStop);
    void deleteSelected();
    TTree2Node* nodeOf(const TQMovable* object) const;
    void removeFromParent(TQMovable* object);
    TQGroup* enclosingGroup(TQMovable* object) const;
    void attachToParent(TQMovable* object, TQMovable* parent);
    void readStartRoomTextures(std::string& ceiling, std::string& floor, std::string& wall);

    plat::UserPrompts& prompts_;
    std::unique_ptr<plat::ProfileFile> ini_;
    TSketaSettings settings_;
    std::unique_ptr<TQPalette> palette_;
    std::unique_ptr<TTextureList> textures_;
    std::unique_ptr<TFastGraphBuffer> buffer_;
    std::unique_ptr<TFastGraphBuffer> previewBuffer_;
    std::unique_ptr<TQMap> map_;
    TQClipBoard clipboard_;
    std::array<std::unique_ptr<TVPic>, 4> panes_;
    std::array<TPaintPanel*, 4> panels_{};
    TVPic* popupPane_ = nullptr;
    TMenuList* mHist_ = nullptr;
    TInternetMenu* internet_ = nullptr;
    std::array<QLabel*, 4> statusPanels_{};
    std::vector<QRadioButton*> gameRadios_;
    QRadioButton* lastGameRadio_ = nullptr;
    std::unique_ptr<TBrushLoader> brushLoader_;
    std::unique_ptr<TEntityLoader> entityLoader_;
    std::unique_ptr<TGroupLoader> groupLoader_;
    std::unique_ptr<TTemplateTreeAdapter> brushTree_, entityTree_, groupTree_;
    std::uint8_t editMode_ = 0;
    std::uint8_t pasteMode_ = 0;
    std::uint16_t gridSize_ = 64;
    bool gridOn_ = false;
    bool snapOn_ = false;
    bool textEditing_ = false;
    TQMovable* moveTarget_ = nullptr;
    TTree2Node* dragSource_ = nullptr;
    qint64 dragScrollDeadline_ = 0;
    std::string projectFolder_;
    // The name the level was last opened from or saved to: a save to any other name asks
    // before it replaces a file that is there.
    std::string savedName_;
    std::string pasteBoxText_;
    bool destroyed_ = false;
    bool shown_ = false;
    bool panesPlaced_ = false;
    QSplitter *outer_ = nullptr, *views_ = nullptr, *upper_ = nullptr, *lower_ = nullptr;
};

} // namespace vantor
