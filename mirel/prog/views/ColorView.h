#pragma once
// "Skin Colors": which 16-colour ranges of the palette the current skin uses; whole ranges
// can be taken out of the skin (repainted with the nearest remaining colour) and one colour
// replaced by another. Cancel or Revert brings the pixels back as they were at opening.
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <memory>

#include "orvik/hub/MDLEdit.h"
#include "orvik/foundation/core/Streams.h"

namespace mirel {

// The palette as 16 x 16 cells of 12 pixels; colours the current skin does not use are
// marked, or left out when not all colours are shown. A click makes a colour current.
class TSkinPaletteGrid : public QWidget {
    Q_OBJECT
public:
    explicit TSkinPaletteGrid(QWidget* parent = nullptr);
    int ColorIndex = 0;
    bool ShowAllColors() const { return showAll_; }
    void SetShowAllColors(bool value);
    QRect CellRect(int index) const;
    orvik::TColor GetColor(int index) const;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool showAll_ = true;
};

class TColorViewer : public QDialog {
    Q_OBJECT
public:
    explicit TColorViewer(QWidget* parent = nullptr);
    ~TColorViewer() override;

    QCheckBox* CheckBox[16] = {};
    TSkinPaletteGrid* QuakePalette = nullptr;
    QMenu* PalettePopup = nullptr;
    QAction* Replace1 = nullptr;
    QCheckBox* ShowColorsCheck = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* RevertBtn = nullptr;
    orvik::TMDLObserver MDLObserver;

    // The colour chosen for Replace, from a start colour; false when none is chosen.
    std::function<bool(orvik::TColor start, orvik::TColor& chosen)> ChooseColor;

    // Runs the dialog for the current skin; nothing without a usable model.
    int Execute();
    // The two halves of Execute around the modal loop.
    bool Begin();
    void Finish(int result);

    QCheckBox* FindRangeBox(int range) const;
    bool HasBackup() const { return backup_ != nullptr; }

public slots:
    void ExcludeClick();
    void QuakePaletteDblClick();
    void PalettePopupPopup();
    void ShowColorsCheckClick();
    void RevertBtnClick();
    void MDLChange();
    void ColorSelected(orvik::TColor selected);
    void RefreshRanges();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ExcludeRanges();
    bool currentColorUsed() const;
    void restoreBackup();

    int updateCount_ = 0;
    std::unique_ptr<orvik::TMemoryStream> backup_;
};

extern TColorViewer* ColorViewer;

} // namespace mirel
