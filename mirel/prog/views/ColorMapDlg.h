#pragma once
// "Colormap": recalculates the global colour map, or a skin's own one when the model keeps
// a palette per skin, from a brightness range and a fullbright count; OK keeps the result,
// Cancel calculates the map back with the values it had when it was selected.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "orvik/hub/MDLEdit.h"
#include "mirel/prog/ui/qt/RZNEdit.h"
#include "orvik/mesh/qt/WinGSurf.h"

namespace mirel {

class TColormapDialog : public QDialog {
    Q_OBJECT
public:
    explicit TColormapDialog(QWidget* parent = nullptr);
    ~TColormapDialog() override;

    QComboBox* SkinCombo = nullptr;
    orvik::TWinGSurface* Surface = nullptr;
    TEditReal* RangeEdit = nullptr;
    TEditCardinal* FullbrightEdit = nullptr;
    QCheckBox* QuakeCheck = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* RevertBtn = nullptr;
    orvik::TMDLObserver MDLObserver;

    int Execute();
    // The two halves of Execute around the modal loop.
    void Begin();
    void Finish(int result);

    orvik::TWinGColorMap* EditedMap = nullptr;
    long double StoredRange = 0;
    int StoredFullbrights = 0;
    bool MapInUse = false;

public slots:
    void ApplyBtnClick();
    void RevertBtnClick();
    void SkinComboChange(int item);

private:
    void SelectColorMap(int index);
    void Recalculate(int fullbrights, long double range);
    void ShowColorMap();
    void ConfirmChanges();
    void DiscardChanges();

    bool filling_ = false;
};

} // namespace mirel
