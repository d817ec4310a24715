#pragma once
// "Duration Editor": the display time in seconds of every frame of a scene, in a
// two-column grid. A typed value that is no number falls back to the previous one.
#include <QDialog>
#include <QStringList>

#include "mirel/prog/ui/qt/GridsEx.h"

class QPushButton;

namespace mirel {

class TDurationEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TDurationEditForm(QWidget* owner = nullptr);

    TStringGridEx* Grid;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Shows the dialog modally; true with `durations` replaced when the user confirms.
    bool Execute(QStringList& durations);
    // The steps of Execute around the modal loop, for callers that drive it themselves.
    void Prepare(const QStringList& durations);
    QStringList Result();

    void GridSetEditText(int col, int row, const QString& text);
    QString GridGetEditText(int col, int row) const;
    void GridClick();
    void CommitEdit();
    const QStringList& DurationList() const { return list_; }

private:
    QStringList list_;
    bool pending_ = false;
    int pendingRow_ = 0;
    QString pendingText_;
    bool filling_ = false;
};

} // namespace mirel
