#pragma once
// TqSplash ("about"): shown while the program starts and, with its "ok" button, as the
// About box; it shows the version and the date of the program file.
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace vantor1 {

class TqSplash : public QDialog {
    Q_OBJECT
public:
    // The program file's date as "m/d/yy", or "1/31/97" when it cannot be read.
    static std::string ProgramDate(const std::function<std::string()>& source);

    explicit TqSplash(QWidget* parent = nullptr,
                      const std::function<std::string()>& dateSource = {});

    QWidget* LabelPanel;
    QLabel* lbVersion;
    QLabel* lbDate;
    QPushButton* cbOk;

public slots:
    void cbOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void placeDate();
};

} // namespace vantor1
