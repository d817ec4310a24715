#pragma once
// TSketa: the earlier edition's main frame. It holds the child windows of the open levels,
// the tree panel with the active level's tree, the pages below it, the tool bar, the status
// bar and the menus, and everything the levels share: settings, palette, off-screen buffer,
// texture browser and preferences.
#include "level-editor-mdi/gui/mdi.h"
#include "level-editor-mdi/gui/prefs.h"

#include "level-editor-mdi/v1core/clipboard.h"
#include "level-editor-mdi/v1core/settings.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QAction;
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
class TQPalette;
class TTree2Node;
class TMenuList;
class TfAttrEdit;
} // namespace vantor

namespace vantor1 {

class TIEButton;
class TJPSplitter;
class TQuakeTextureViewer;

class TSketa : public QMainWindow, public TMdiHost, public TPrefHost {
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

    TfMdi* ActiveChild() const;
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
    void Find1Click();
    // Selects the entity closest to the point typed as "x y z"; an empty text does nothing.
    void FindEntityAt(const std::string& text);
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
    void ApplyProperties();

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
    int LabelMode() const override { return settings_.labels; }
    const TTexturePictures* Pictures() const override;
    bool SaveChild(TfMdi* child) override;
    void ChildClosing(TfMdi* child) override;
    void ChildActivated(TfMdi* child) override;
    plat::UserPrompts& Prompts() override { return prompts_; }
    QWidget* TreePanel() override { return treepanel; }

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
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildMenus();
    void buildProperties();
    void fieldEntered(QLineEdit* field);
    void fieldLeft(QLineEdit* field);
    void buildToolBar();
    void SketaDestroy();
    bool saveTo(TfMdi* child, const std::string& fileName);
    void WarnNoTextures();
    void setMode(int mode);
    void shareDrawSettings();
    void replaceLoneUntitled();
    bool exportTo(TfMdi* child, const std::string& fileName, const std::string& suffix);
    QMdiSubWindow* addChild(TfMdi* child, const std::string& title);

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
};

} // namespace vantor1
