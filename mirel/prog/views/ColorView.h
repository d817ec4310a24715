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
#include "mirel/prog/ui/model/MDLColor.h"

namespace mirel {

class TColorViewer : public QDialog {
    Q_OBJECT
public:
    explicit TColorViewer(QWidget* parent = nullptr);
    ~TColorViewer() override;

    QCheckBox* CheckBox[16] = {};
    TWinGPaletteEdit* QuakePalette = nullptr;
    QMenu* PalettePopup = nullptr;
    QAction* Replace1 = nullptr;
    QCheckBox* ShowColorsCheck = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* RevertBtn = nullptr;
    orvik::TMDLObserver MDLObserver;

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
    // The palette pop-up's answer to Replace.
    void ColorSelected(QObject* sender);
    void RefreshRanges();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ExcludeRanges();
    bool currentColorUsed() const;
    void restoreBackup();

    int updateCount_ = 0;
    std::unique_ptr<orvik::TMemoryStream> backup_;
};

extern TColorViewer* ColorViewer;

} // namespace mirel
