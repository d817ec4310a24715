/*
 * Declares the texture editor's modal dialogs as QDialog subclasses. Each one exposes its child
 * controls as public pointers, and callers read plain result fields such as Action and Level once
 * a dialog is accepted. The create-item dialog is split in two: a base class that holds the width,
 * height, kind and id values, and a derived class that owns the controls and copies those values
 * into them. The size-guess dialog keeps its width and height in a core model and reads them back
 * from it. Two of the dialogs are single global instances.
 */
#pragma once
// The texture editor's small modal dialogs: create item, the two placing dialogs,
// preferences, resample method and the console picture size.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

#include "texture-editor/core/GuessSizeUnit.h"

// Forward declarations are enough here, because the dialogs hold only pointers to these widgets.
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace dappen {

// Runs `f` when the edit loses the keyboard focus (pressing Enter does not count).
void OnLeave(QLineEdit* edit, std::function<void()> f);

// An up-down button pair that steps a number shown in its buddy edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* buddy, QWidget* parent);
    // Public limits, step and current value that callers may change. By default the value runs
    // from 1 to 2048 in steps of 16 and starts at 32.
    int Min = 1, Max = 2048, Increment = 16, Position = 32;
    void SetPosition(int p);
    void Step(int direction);

private:
    QLineEdit* buddy_;
};

class TFormSubCreateGraphic : public QDialog {
    Q_OBJECT
public:
    explicit TFormSubCreateGraphic(QWidget* parent = nullptr);
    bool Modified() const { return modified_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint8_t ItemKind() const { return kind_; }
    const std::string& Id() const { return id_; }
    void SetWidth(int v);
    void SetHeight(int v);
    void SetItemKind(std::uint8_t v);
    void SetId(const std::string& v);

protected:
    // Virtual hook with an empty body, so calling it on the base class does nothing.
    virtual void FieldsChanged() {}

private:
    // Values used until the setters run: a 32 by 32 item of kind 2 named "Unnamed".
    bool modified_ = false;
    int width_ = 32, height_ = 32;
    std::uint8_t kind_ = 2;
    std::string id_ = "Unnamed";
};

class TFormCreateGraphicDialog : public TFormSubCreateGraphic {
    Q_OBJECT
public:
    explicit TFormCreateGraphicDialog(QWidget* parent = nullptr);
    // The controls are public fields so that the handlers below and outside callers can reach them
    // directly.
    QRadioButton *rb_MipMap, *rb_Flat, *rb_Console;
    QLabel* l_Description;
    QLineEdit *me_Width, *me_Height, *me_Id;
    TUpDown *ud_Width, *ud_Height;
    QPushButton *OKBtn, *CancelBtn;
    // Fills the controls from the fields.
    void FillControls();

    void rb_MipMapClick();
    void rb_FlatClick();
    void rb_ConsoleClick();
    void ValidateSize(QLineEdit* edit, TUpDown* ud);
    void me_IdExit();
    void OKBtnClick();
};

class TFormPasteFlatIntoMipMap : public QDialog {
    Q_OBJECT
public:
    explicit TFormPasteFlatIntoMipMap(QWidget* parent = nullptr);
    QRadioButton *rb_ReplaceCurrentGraphic, *rb_PasteInto, *rb_CreateMipMap;
    QGroupBox* gb_SelectSubmips;
    // One radio button per sub-level, value-initialised to null.
    std::array<QRadioButton*, 4> rb_submip{};
    QPushButton *OKBtn, *CancelBtn;
    // TfEditorForm::PlaceFlat reads these after acceptance. Action 1 replaces the picture, 2
    // pastes into the level that matched, and 3 builds a new mip texture with the flat at Level.
    // Level is 1-based, so the new texture is the flat size times 2^(Level-1); for example, a 16
    // wide flat at Level 3 gives 64.
    int Action = 1;
    int Level = 4;

    void SetFlatSize(int size);
    void SetMatchingLevel(int level);
    void ShowSubmips(bool shown);

private:
    // A caption and four enabled flags, one for each entry of rb_submip, kept by the dialog
    // itself.
    QString savedPasteCaption_;
    std::array<bool, 4> savedEnabled_{};
};

class TFormMipMapIntoFlat : public QDialog {
    Q_OBJECT
public:
    explicit TFormMipMapIntoFlat(QWidget* parent = nullptr);
    QRadioButton *rb_ReplaceCurrentGraphic, *rb_CreateFlat;
    QGroupBox* gb_SelectSubmips;
    std::array<QRadioButton*, 4> rb_submip{};
    QPushButton *OKBtn, *CancelBtn;
    // TfEditorForm::PlaceMip reads these. Action 1 replaces the flat with the whole mip texture;
    // any other value copies the 1-based sub-level Level into the flat.
    int Action = 1;
    int Level = 1;
};

class Tfrm_Preference : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Preference(QWidget* parent = nullptr);
    QLineEdit* txt_PalPath;
    QPushButton *btn_PalPath, *btn_BrowserColor, *btn_EditorColor, *btn_OK;
    QCheckBox* chk_DiscBMPOnPaste;
    QButtonGroup* rg_UseWadPal;
    // Spin boxes for the preference numbers: display size, maximum zoom, tile counts and zoom
    // rate.
    QSpinBox *se_DispGrafWidth, *se_DispGrafHeight, *se_DispMaxZoom, *se_TileVCount, *se_TileHCount, *se_ZoomRate;

    // Fills the controls from the settings (every time the dialog is shown).
    void FormActivate();
    void btn_PalPathClick();
    void btn_BrowserColorClick();
    void btn_EditorColorClick();
    void btn_OKClick();

protected:
    void showEvent(QShowEvent* e) override;
};

class Tfrm_ResampleMenu : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_ResampleMenu(QWidget* parent = nullptr);
    QButtonGroup* rg_SampleMode;
    QPushButton *OKBtn, *CancelBtn;
    // TfEditorForm::EditResampleClick resizes the sub-levels when this returns 0 and resamples
    // them for any other value.
    int SampleMode() const;
};

class TfGuessSizeOfGraphic : public QDialog {
    Q_OBJECT
public:
    explicit TfGuessSizeOfGraphic(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    QLabel *lName, *lSize, *Label6;
    QLineEdit *MaskEdit1, *MaskEdit2;
    QCheckBox* CheckBox1;
    QPushButton *Button1, *Button2;

    void SetCByteSize(std::int32_t v);
    void SetCName(const std::string& name);
    void SetCWidth(std::int32_t v);
    void SetCHeight(std::int32_t v);
    // The width and height come from model_, so they reflect whatever the setters and Guess stored
    // there.
    std::int32_t CWidth() const { return model_.CWidth(); }
    std::int32_t CHeight() const { return model_.CHeight(); }
    void Guess();

private:
    void Show();
    TGuessSizeOfGraphicModel model_;
};

// The two dialogs that live for the whole run.
extern Tfrm_Preference* frm_Preference;
extern Tfrm_ResampleMenu* frm_ResampleMenu;

} // namespace dappen
