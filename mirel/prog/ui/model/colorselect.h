#pragma once
// The palette colour pop-up: a grid of the model's 256 colours that opens below a
// control; a click hands the colour to the caller's callback and closes it.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "mirel/prog/ui/model/MDLColor.h"

namespace mirel {

class TSelectColorDlg : public QWidget {
    Q_OBJECT
public:
    explicit TSelectColorDlg(QWidget* parent = nullptr);
    ~TSelectColorDlg() override;

    TWinGPaletteEdit* QuakePalette;
    std::function<void(QObject* sender)> OnClick;
    void QuakePaletteClick();
    void QuakePaletteColorIndexChange();

protected:
    void showEvent(QShowEvent* e) override;
};

extern QPointer<TSelectColorDlg> SelectColorDlg;
void ShowSelectColor(QWidget* control, orvik::TColor color, std::function<void(QObject*)> callback);
void ShowSelectColorAt(QPoint point, orvik::TColor color, std::function<void(QObject*)> callback);
orvik::TColor SelectedColor();

} // namespace mirel
