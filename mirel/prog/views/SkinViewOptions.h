#pragma once
// The "Skin Texture Editor" page of the preferences dialog: vertex pad size, the skin
// mesh's colours, zoom, triangles and the bounds of a stand-alone skin editor, kept in the
// registry section "Skin Editor". The skin viewer reads and writes its values through it.
#include <QCheckBox>
#include <QRect>
#include <QToolButton>
#include <QWidget>

#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/views/SkinView.h"

namespace mirel {

class TColorButton;

class TSkinViewerOptions : public TFormEx {
    Q_OBJECT
public:
    explicit TSkinViewerOptions(QWidget* parent = nullptr);
    ~TSkinViewerOptions() override;

    QCheckBox* SmallCheck = nullptr;
    QToolButton* VertexColorBtn = nullptr;
    TColorButton* VertexColorButton = nullptr;
    QToolButton* LinesColorBtn = nullptr;
    TColorButton* LinesColorButton = nullptr;
    QToolButton* SelectionColorBtn = nullptr;
    TColorButton* SelectionColorButton = nullptr;

    // What the skin viewer shows; the viewer is made with a pointer to these values.
    TSkinViewOptionValues Values;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;

    orvik::TColor VertexColor() const { return Values.VertexColor; }
    void SetVertexColor(orvik::TColor c);
    orvik::TColor LinesColor() const { return Values.LineColor; }
    void SetLinesColor(orvik::TColor c);
    orvik::TColor SelectionColor() const { return Values.SelectionColor; }
    void SetSelectionColor(orvik::TColor c);
    bool SmallVertices() const { return SmallCheck->isChecked(); }
    void SetSmallVertices(bool on) { SmallCheck->setChecked(on); }
    // Puts Values on the controls again (after the viewer stored its settings into them).
    void ShowValues();

    static QString ColorCaption(orvik::TColor c);

    void ReadSettings();
    void WriteSettings();

public slots:
    void FormClose();
    void VertexColorBtnClick(QObject* sender);
    void LinesColorBtnClick(QObject* sender);
    void SelectionColorBtnClick(QObject* sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void colorRow(QObject* sender, QToolButton* btn, TColorButton* swatch, orvik::TColor current,
                  void (TSkinViewerOptions::*set)(orvik::TColor), void (TSkinViewerOptions::*handler)(QObject*));
};

extern TSkinViewerOptions* SkinViewerOptions;

} // namespace mirel
