#pragma once
// The window shown while the program starts and as the about box.
#include <QDialog>
#include <QImage>

#include <random>

class QLabel;
class QPushButton;

namespace vantor {

class TqSplash : public QDialog {
    Q_OBJECT
public:
    explicit TqSplash(QWidget* parent = nullptr);

    // The about box: "ok" visible, shown modally.
    int ShowAbout();
    // The logo animation of a double click on the logo.
    void imLogoDblClick();
    void cbOkClick() { accept(); }
    const QImage& Logo() const { return logo_; }

    QLabel* imLogo;
    QLabel* lbVersion;
    QPushButton* cbOk;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fCreate();
    static QImage makeLogo();

    QImage logo_;
    std::mt19937 random_;
    bool animating_ = false;
};

} // namespace vantor
