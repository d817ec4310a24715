/*
 * A single palette pop-up built once, which registers itself in SelectColorDlg; ShowSelectColorAt
 * throws if it is absent. Showing the pop-up seeds gSelected and the grid with the caller's colour
 * before installing the callback. Each colour-index change while it is visible stores the colour
 * and reports it, and a click stores it, reports it and hides the pop-up. SelectedColor answers
 * the last stored colour.
 */
#include "mirel/prog/ui/model/colorselect.h"

#include <stdexcept>

namespace mirel {

QPointer<TSelectColorDlg> SelectColorDlg;

namespace {
orvik::TColor gSelected = 0;
}

orvik::TColor SelectedColor() { return gSelected; }

TSelectColorDlg::TSelectColorDlg(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    setObjectName("SelectColorDlg");
    QuakePalette = new TWinGPaletteEdit(this);
    QuakePalette->setObjectName("QuakePalette");
    QuakePalette->SetWidthCount(16);
    QuakePalette->SetCellWidth(10);
    QuakePalette->SetCellHeight(10);
    QuakePalette->SetShowAllColors(true);
    QuakePalette->SetMarkUnusedColors(false);
    QuakePalette->SetShowCurrentColor(false);
    QuakePalette->SetObserveMDL(true);
    QuakePalette->SetColorIndex(10);
    QuakePalette->setGeometry(0, 0, 160, 160);
    QuakePalette->Loaded();
    // A press picks the colour; the click (release) closes the pop-up.
    QuakePalette->OnHitRelease = [this](QObject*, orvik::TShiftState, int, int) { QuakePaletteClick(); };
    QuakePalette->OnColorIndexChange = [this](QObject*) { QuakePaletteColorIndexChange(); };
    // The QPointer becomes null once this pop-up is destroyed, so the show functions then throw.
    SelectColorDlg = this;
}

TSelectColorDlg::~TSelectColorDlg() = default;

void TSelectColorDlg::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The pop-up takes the palette's size, 160×160 as set above.
    resize(QuakePalette->size());
}

void TSelectColorDlg::QuakePaletteClick()
{
    gSelected = QuakePalette->GetColor();
    if (OnClick)
        OnClick(this);
    hide();
}

void TSelectColorDlg::QuakePaletteColorIndexChange()
{
    // Changes made while hidden, such as seeding the start colour, leave gSelected alone.
    if (!isVisible())
        return;
    gSelected = QuakePalette->GetColor();
    if (OnClick)
        OnClick(this);
}

void ShowSelectColorAt(QPoint point, orvik::TColor color, std::function<void(QObject*)> callback)
{
    if (!SelectColorDlg)
        throw std::runtime_error("SelectColorDlg not created");
    gSelected = color;
    SelectColorDlg->move(point);
    SelectColorDlg->OnClick = nullptr; // selecting the start colour reports nothing
    // OnClick is cleared first so that, even if the pop-up is already visible, setting the start
    // colour reports nothing.
    SelectColorDlg->QuakePalette->SetColor(color);
    SelectColorDlg->OnClick = std::move(callback);
    SelectColorDlg->show();
}

void ShowSelectColor(QWidget* control, orvik::TColor color, std::function<void(QObject*)> callback)
{
    // Opens just below the control's bottom-left corner, in global coordinates.
    ShowSelectColorAt(control->mapToGlobal(QPoint(0, control->height())), color, std::move(callback));
}

} // namespace mirel
