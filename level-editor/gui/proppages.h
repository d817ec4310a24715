#pragma once
// The "properties" and "texture" pages of the selected object: the brush and group panel, the
// entity panel with its attributes, and the face list of a brush. Typed values are applied when
// a field loses the focus; every change goes through the objects' own setters.
#include <QWidget>

#include <functional>
#include <string>

class QDialog;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPushButton;

namespace plat {
class ProfileFile;
}

namespace vantor {

class TQMap;
class TQMovable;
class TQBrush;
class TQEntity;
class TQPlane;
class TTextureList;

class TPropertyPages : public QWidget {
    Q_OBJECT
public:
    explicit TPropertyPages(QWidget* parent = nullptr);

    // What the pages need from the main window.
    std::function<TQMap*()> map;
    std::function<void()> redraw;
    std::function<void(const std::string&)> status;
    // The object's tree node shows its new name and the tree is sorted again.
    std::function<void(TQMovable*)> nodeTextChanged;
    // The texture browser: its current texture, making one current, and its recent list.
    std::function<std::string()> currentTexture;
    std::function<void(const std::string&)> setCurrentTexture;
    std::function<void(const std::string&)> addRecentTexture;
    // True while the current game takes Quake II textures (surface attributes).
    std::function<bool()> quake2;
    // The settings, game and textures the surface dialog names its bits from. The texture list
    // is asked for each time: a game load replaces it.
    const plat::ProfileFile* settings = nullptr;
    int game = 0;
    std::function<const TTextureList*()> textures;
    // Shows a modal dialog; true when confirmed (tests fill the dialog instead).
    std::function<bool(QDialog&)> execDialog;

    // Fills the visible panel from the selection.
    void FillProperties(bool fillLists, bool fromHandle);
    // Applies the text fields to the selected object. False when nothing was applied: a number
    // refused (its field named on the status bar, the panel refilled) or nothing selected.
    bool ApplyProperties();
    // Serves the face list of the window's texture page instead of the page's own.
    void UseFaceList(QListWidget* list);

    // True while a text field is being edited (the delete command and grid keys wait).
    bool TextEditing() const { return textEditing_; }

    void cbtclClick(int tag);
    void lbDblClick();
    void cbENewClick();
    void cbEDelClick();
    void lbPlanesClick();
    void lbPlanesDblClick();
    void mEditSurfClick();
    void pmTexturePopup();
    // A texture double-clicked in the browser.
    void TexViewDblClick(const std::string& texture);

    QGroupBox* brPropPanel;
    QLineEdit *tbsx, *tbsy, *tbsz, *tbrx, *tbry, *tbrz, *tbtx, *tbty, *tbtz, *tbBName, *tbhx, *tbhy, *tbhz;
    QGroupBox* gbShear;
    QGroupBox* gbETranslate;
    QGroupBox* enPropPanel;
    QLineEdit *tbEtx, *tbEty, *tbEtz, *tbEName;
    QListWidget* lbAttributes;
    QPushButton *cbENew, *cbEDel;
    // The texture page's face list and its pop-up menu.
    QListWidget* lbPlanes;
    QMenu* pmTexture;
    QAction *mEditProp, *mEditSurf;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tbEditEnter(QLineEdit* field);
    void tbEditExit(QLineEdit* field);
    void fillAttributes();
    void fillPlanes(TQBrush* brush);
    TQBrush* selectedBrush() const;
    TQEntity* selectedEntity() const;
    TQPlane* planeForDialog(bool& wholeBrush) const;
    bool exec(QDialog& dialog);
    // Every change the pages make to the level goes through here: New and closing then ask.
    void markModified();

    QString entered_;
    bool textEditing_ = false;
    bool refused_ = false; // the last field left held a refused number
};

} // namespace vantor
