#pragma once
// "Model Properties": the model's element counts and bounding boxes, and its model-wide
// values (skin size, single global palette, eye position, sync type, effect flags), which
// reach the model only on OK.
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "orvik/hub/MDLEdit.h"
#include "mirel/prog/ui/qt/RZNEdit.h"

namespace mirel {

class TModelPropEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TModelPropEditDlg(QWidget* parent = nullptr);

    QTabWidget* PageControl2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTableWidget* ContentsGrid = nullptr;
    QTableWidget* BoundsGrid = nullptr;
    TEditCardinal* WidthEdt = nullptr;
    TEditCardinal* HeightEdt = nullptr;
    QCheckBox* GlobalPaletteChk = nullptr;
    TEditReal* XEdt = nullptr;
    TEditReal* YEdt = nullptr;
    TEditReal* ZEdt = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    std::vector<QCheckBox*> NameBoxes, NumberBoxes;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    std::uint32_t EditedFlags = 0;

    // Shows why OK was refused; tests replace it.
    std::function<void(const QString&)> ShowMessage;

    // True when OK was pressed and the values were written to the model.
    bool Execute();
    // The two halves of Execute around the modal loop.
    void Begin();
    bool Finish(int result);

public slots:
    void CheckClick();
    void GlobalPaletteChkClick();
    void accept() override;

private:
    void UpdateFlagBoxes();
    void refuse(QLineEdit* edit, const QString& text);
};

} // namespace mirel
