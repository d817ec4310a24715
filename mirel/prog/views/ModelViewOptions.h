/*
 * Declares the General and Import/Export preference pages, which keep their values in their own
 * child widgets. Most accessors read and set those widgets directly, so the widgets must exist
 * before any accessor is called. The new-fill colour is the exception: it is held in a field.
 * ReadSettings and WriteSettings move the values between the widgets and the stored settings, and
 * FormClose and closeEvent handle the close.
 */
#pragma once
// The "General" and "Import/Export" pages of the preferences dialog. Each reads its values
// from the registry when it is made and writes them when it is closed.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "mirel/prog/ui/model/colorbtn.h"
#include "orvik/foundation/core/OrvikTypes.h"

namespace mirel {

// The key under which the model editor keeps its settings.
inline constexpr const char* MirelRegistryKey = "Software\\Ondrel\\Mirel\\3.10";

// The General page: the hint, gamma, reopen-last and new-fill-colour settings.
class TModelViewerOptions : public QWidget {
    Q_OBJECT
public:
    explicit TModelViewerOptions(QWidget* parent = nullptr);
    ~TModelViewerOptions() override;

    QCheckBox* ShowHintsChk = nullptr;
    QSpinBox* GammaUpDown = nullptr;
    QLabel* GammaPanel = nullptr;
    QCheckBox* ReloadChk = nullptr;
    QToolButton* NewFillColorBtn = nullptr;
    TColorButton* NewFillColorButton = nullptr;

    // Gamma is the spin box's current value, so it follows every edit made on the page.
    int Gamma() const { return GammaUpDown->value(); }
    void SetGamma(int value) { GammaUpDown->setValue(value); }
    // Unlike the other getters, this one answers the cached field rather than reading a widget.
    orvik::TColor NewFillColor() const { return fillColor_; }
    void SetNewFillColor(orvik::TColor color);
    bool ShowHints() const { return ShowHintsChk->isChecked(); }
    void SetShowHints(bool value) { ShowHintsChk->setChecked(value); }
    bool ReopenLast() const { return ReloadChk->isChecked(); }
    void SetReopenLast(bool value) { ReloadChk->setChecked(value); }

    static QString GammaText(int value);
    void ReadSettings();
    void WriteSettings();

public slots:
    void FormClose();
    void GammaUpDownClick();
    // From the caption button (opens the palette pop-up), the pop-up or the swatch.
    void NewFillColorBtnClick(QObject* sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Starts at 0 until SetNewFillColor or ReadSettings stores a colour.
    orvik::TColor fillColor_ = 0;
};

class TImportExportOptions : public QWidget {
    Q_OBJECT
public:
    explicit TImportExportOptions(QWidget* parent = nullptr);
    ~TImportExportOptions() override;

    QCheckBox* LWOMirrorCheck = nullptr;
    QCheckBox* AskChk = nullptr;
    QRadioButton* CropBtn = nullptr;
    QRadioButton* StretchBtn = nullptr;
    QRadioButton* ReplaceBtn = nullptr;
    QRadioButton* InsertBtn = nullptr;
    QRadioButton* PolyfaceBtn = nullptr;
    QRadioButton* FacesBtn = nullptr;

    bool Mirror() const { return LWOMirrorCheck->isChecked(); }
    void SetMirror(bool value);
    bool DXFFaces() const { return FacesBtn->isChecked(); }
    void SetDXFFaces(bool value);
    bool CropSkins() const { return CropBtn->isChecked(); }
    // Passing false checks the stretch button instead of unchecking crop, so the pair is set by
    // choosing one of its buttons.
    void SetCropSkins(bool value) { (value ? CropBtn : StretchBtn)->setChecked(true); }
    bool ReplaceSkins() const { return ReplaceBtn->isChecked(); }
    // Passing false checks the insert button, in the same way as SetCropSkins.
    void SetReplaceSkins(bool value) { (value ? ReplaceBtn : InsertBtn)->setChecked(true); }
    bool AskImportOptions() const { return AskChk->isChecked(); }
    void SetAskImportOptions(bool value) { AskChk->setChecked(value); }

    void ReadSettings();
    void WriteSettings();

public slots:
    void FormClose();
    void LWOMirrorCheckClick();
    void DXFFormatGrpClick();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Globals through which other code reaches the page instances.
extern TModelViewerOptions* ModelViewerOptions;
extern TImportExportOptions* ImportExportOptions;

} // namespace mirel
