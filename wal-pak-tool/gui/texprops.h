#pragma once
// The texture properties dialog: name, next frame, size and the 32 + 32 flag bits.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pemrose {

class CTexturePropsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTexturePropsDlg(QWidget* parent = nullptr);

    // Data exchanged with the controls.
    std::string m_name, m_nextFrame, m_width, m_height;
    std::uint32_t m_surfaceFlags = 0, m_contents = 0;
    std::int32_t m_value = 0;

    // Caption of bit `bit` of the surface-flags (contents == false) or contents box.
    static QString flagCaption(bool contents, int bit);

    void OnInitDialog();
    void OnOK();
    QCheckBox* surfaceBox(int bit) const { return surface_[bit]; }
    QCheckBox* contentsBox(int bit) const { return contents_[bit]; }

private:
    QLineEdit* name_;
    QLineEdit* next_;
    QLabel* width_;
    QLabel* height_;
    QCheckBox* surface_[32];
    QCheckBox* contents_[32];
};

} // namespace pemrose
