#pragma once
// TfPreferences ("preferences"): the map colours, texture archives, paste offsets, view
// labels, the game program and its options, and the grid. Each showing starts from the
// frame's values; nothing reaches the frame unless "ok" is clicked.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QWidget;

namespace plat {
class UserPrompts;
}

namespace vantor1 {

// The frame's twelve colours in the settings file's order; Windows layout (red in the low byte).
enum TColorIndex {
    ciMapBackGround, ciXAxis, ciYAxis, ciZAxis, ciSelectedObject, ciSelectedPlane, ciSizingBox, ciGrid,
    ciUnselectedBrush, ciNegativeBrush, ciUnselectedEntity, ciInvisibleSlash, ciColorCount
};
using TColors = std::array<std::uint32_t, ciColorCount>;
TColors DefaultColors();

// What the preferences show and change of the frame.
struct TPrefValues {
    TColors colors = DefaultColors();
    std::vector<std::string> wadFiles;
    bool bigSize = false;
    double pasteX = 0, pasteY = 0, pasteZ = 0;
    bool pasteAdditive = false;
    bool pasteTarget = false;
    int labels = 0;
    std::string quakeLocation;
    std::string quakeCmdLine;
    bool visOnlyExport = false;
    bool grid = false;
    bool snap = false;
    bool drawGrid = true;
    int gridSize = 64;
};

// The frame behind the window.
class TPrefHost {
public:
    virtual ~TPrefHost() = default;
    virtual TPrefValues PrefValues() const = 0;
    // The confirmed values; the colours and the archives are new only when the flags say so.
    virtual void ApplyPreferences(const TPrefValues& values, bool colorsChanged, bool wadsChanged) = 0;
};

// A typed game program path as a file on this system ("\" as separator, drive paths under
// the home folder, found without regard to case); empty when no such file exists.
std::string ExistingGameProgram(const std::string& typed);

class TfPreferences : public QDialog {
    Q_OBJECT
public:
    TfPreferences(TPrefHost& host, plat::UserPrompts& prompts, QWidget* parent = nullptr);

    // The colour dialog; nullopt when cancelled. Tests replace it.
    std::function<std::optional<std::uint32_t>(std::uint32_t)> ChooseColor;

    // Shows the window modally, on the "grid" page when asked.
    int Execute(bool gridPage = false);

    QTabWidget* pcPref;
    QWidget *tsColors, *tsTexture, *tsPaste, *tsLabels, *tsquake, *tsGrid;
    QListWidget* lbElt;
    QPushButton* cbDefault;
    QListWidget* lbFileNames;
    QPushButton *cbAdd, *cbDel;
    QCheckBox* cbBig;
    QLineEdit *tbpox, *tbpoy, *tbpoz;
    QPushButton* cbpoClear;
    QCheckBox *cbpAdd, *cbRename;
    QRadioButton *rbLab0, *rbLab1, *rbLab2, *rbLab3;
    QLineEdit* tbEXE;
    QPushButton* cbWhere;
    QLineEdit* tbCMD;
    QCheckBox* cbExport;
    QCheckBox *cbGrid, *cbGridSnap, *cbDrawGrid;
    QSlider* tbGridSize;
    QLabel* lbGridSize;
    QPushButton *cbOk, *cbCancel;

    bool ColorsChanged() const { return colorsChanged_; }
    bool WadsChanged() const { return wadsChanged_; }
    // The element's colour as the list holds it (list order).
    std::uint32_t ElementColor(int row) const;

public slots:
    void FormActivate();
    void cbOkClick();
    void lbEltDblClick();
    void cbDefaultClick();
    void cbAddClick();
    void cbDelClick();
    void cbBigClick();
    void cbpoClearClick();
    void cbWhereClick();
    void tbEXEChange();
    void tbGridSizeChange();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TPrefHost& host_;
    plat::UserPrompts& prompts_;
    std::string wadDir_;
    bool colorsChanged_ = false;
    bool wadsChanged_ = false;
};

} // namespace vantor1
