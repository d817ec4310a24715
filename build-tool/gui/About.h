#pragma once
// The about window.
#include <QDialog>
#include <string>

class QLabel;
class QTextEdit;
class QPushButton;

namespace tolvh2 {

// A value of the program's version information ("FileVersion", "ProductName", ...), or `def`.
std::string GetVersionInfoValue(const std::string& key, const std::string& def);

class Tfrm_About : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_About(QWidget* parent = nullptr);

    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QTextEdit* Memo1 = nullptr;
    QPushButton* brn_OK = nullptr;

    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace tolvh2
