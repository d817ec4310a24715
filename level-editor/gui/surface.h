#pragma once
// The surface dialog of Quake II faces: surface flags and contents bits as check boxes named
// by the current game's settings, and the surface value.
#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plat {
class ProfileFile;
class UserPrompts;
}

namespace vantor {

class TTextureList;

class TfSurface : public QDialog {
    Q_OBJECT
public:
    // `settings` names the bits ([game<N>surface] "f<i>", "c<i>"); the texture list serves
    // "reset". Neither is owned; the prompts report a missing help file.
    TfSurface(const plat::ProfileFile& settings, int gameIndex, const TTextureList* textures,
              plat::UserPrompts* prompts = nullptr, QWidget* parent = nullptr);

    void SetFlags(std::uint32_t flags);
    void SetContents(std::uint32_t contents);
    std::uint32_t Flags() const;
    std::uint32_t Contents() const;
    void SetValue(std::int32_t value);
    // The typed value; text that is no whole number gives 0.
    std::int32_t Value() const;
    void SetTexture(const std::string& name);
    std::string Texture() const;

    void cbResetClick();
    // F1: the help file beside the program; false (and a message) when it is missing.
    bool ShowHelp();

    QCheckBox* cbFlags[32];
    QCheckBox* cbContents[32];
    QLineEdit* tbValue;
    QLabel* lbFault; // why OK refused the value
    QLabel* lbTexture;
    QPushButton* cbOk;
    QPushButton* cbCancel;
    QPushButton* cbReset;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(const plat::ProfileFile& settings, int gameIndex);

    const TTextureList* textures_;
    plat::UserPrompts* prompts_;
};

} // namespace vantor
