#pragma once
// "Edit Joint": which of a joint's nine channels (move, rotate, scale along X, Y, Z) are
// animatable, with each channel's track name. Closing announces a change only when
// some channel ends different from how it was when the dialog opened.
#include <QDialog>
#include <array>

#include "orvik/model/Mdl.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace mirel {

class TJointsEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TJointsEditDlg(QWidget* owner = nullptr);

    orvik::TMDLObject* Object = nullptr;
    std::array<QToolButton*, 9> Buttons{};
    std::array<QLineEdit*, 9> Edits{};
    QPushButton* CloseBtn;

    void PivotClick(int channel);
    bool ChannelsChanged() const;
    // Reads the object into the rows (done when shown).
    void ShowObject();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::array<bool, 9> remembered_{};
};

} // namespace mirel
