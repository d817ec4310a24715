#pragma once
// The preferences dialog: the eleven map colours, the paste steps and options, the label mode
// and the grid. It edits values of the running program only; the main window writes them at exit.
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/vector.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

namespace plat {
class UserPrompts;
}

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace vantor {

// The program's values the dialog shows and sets.
struct TPreferenceValues {
    TMapColors colors;
    TVec3 pasteScale{1, 1, 1};
    TVec3 pasteRotation{0, 0, 0};
    TVec3 pasteOffset{0, 0, 0};
    bool pasteAdditive = false;
    bool pasteTarget = false;
    std::int32_t labels = 0;
    bool grid = false;
    bool snap = false;
    bool drawGrid = true;
    std::int32_t gridSize = 64;
};

// The paste rotation and offset as whole numbers: within 0.01 of zero is 0, else the nearest
// whole number with halves away from zero.
std::int32_t NearestInt(double value);

class TfPreferences : public QDialog {
    Q_OBJECT
public:
    explicit TfPreferences(QWidget* parent = nullptr);

    // Loads the controls from the program's values (every showing does this first).
    void FormActivate(const TPreferenceValues& values);
    // The values as the controls give them; colours only change when one was picked.
    TPreferenceValues Values(const TPreferenceValues& current) const;
    bool ColorsModified() const { return colorsModified_; }

    // Where F1 reports a missing help file; none is needed.
    plat::UserPrompts* prompts = nullptr;

    // The colour chooser of a double click (a QColorDialog unless a test gives another).
    std::function<std::optional<std::uint32_t>(std::uint32_t)> chooseColour;

    QTabWidget* pcPrefs;
    QWidget *tsColors, *tsPaste, *tsLabels, *tsGrid;
    QListWidget* lbElt;
    QPushButton* cbDefault;
    QLineEdit *tbtox, *tbtoy, *tbtoz, *tbsox, *tbsoy, *tbsoz, *tbrox, *tbroy, *tbroz;
    QPushButton *cbtoClear, *cbsoclear, *cbroclear;
    QCheckBox *cbpAdd, *cbRename;
    QRadioButton *rbLab0, *rbLab1, *rbLab2, *rbLab3;
    QCheckBox *cbGrid, *cbGridSnap, *cbDrawGrid;
    QSlider* tbGridSize;
    QLabel* lbGridSize;
    QPushButton *cbOk, *cbCancel;

public slots:
    void lbEltDblClick(QListWidgetItem* item);
    void cbDefaultClick();
    void cbsoclearClick();
    void cbroclearClick();
    void cbtoClearClick();
    void tbGridSizeChange(int position);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setItemColour(int index, std::uint32_t colour);
    std::uint32_t itemColour(int index) const;
    bool colorsModified_ = false;
};

// The Edit menu's "Preferences..." (and, with `gridPage`, the tool button "grid options"):
// shows the dialog on `values`; true when "ok" changed them.
bool ShowPreferences(TfPreferences& dialog, TPreferenceValues& values, bool gridPage = false);

} // namespace vantor
