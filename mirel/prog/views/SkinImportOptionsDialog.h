#pragma once
// The question before a skin picture is imported or pasted: replace the current skin or
// insert a new one, crop the picture or stretch it to the skin's size, and whether to ask
// again. The caller presets the controls, runs the dialog and reads them back.
#include <QDialog>
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QCheckBox;
class QFrame;
class QPushButton;
class QRadioButton;

namespace mirel {

// A framed group of radio buttons, one of which is chosen by its index.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    // The chosen item's index; -1 while none is.
    int ItemIndex() const;
    // Chooses an item; an index outside the items chooses none.
    void SetItemIndex(int index);
    QList<QRadioButton*> Buttons;
};

class TSkinImportOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSkinImportOptionsDlg(QWidget* parent = nullptr);

    QFrame* Bevel1 = nullptr;
    TRadioGroup* ReplaceInsertGrp = nullptr; // 0 replace the current skin, 1 insert a new one
    TRadioGroup* CropStretchGrp = nullptr;   // 0 crop to the skin's size, 1 stretch to it
    QCheckBox* DontAskChk = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace mirel
