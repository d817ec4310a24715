#include "mirel/prog/ui/qt/IntervalEdit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "mirel/prog/ui/core/FloatFmt.h"

namespace mirel {

TDurationEditForm::TDurationEditForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("DurationEditForm");
    setWindowTitle("Duration Editor");
    auto* lay = new QVBoxLayout(this);
    Grid = new TStringGridEx(this);
    Grid->setObjectName("Grid");
    Grid->SetColCount(2);
    Grid->SetRowCount(2);
    Grid->verticalHeader()->setDefaultSectionSize(17);
    Grid->setColumnWidth(0, 48);
    Grid->setColumnWidth(1, 106);
    Grid->SetExpandLastCol(true);
    Grid->SetColHeaders({"Index", "Duration (Sec)"});
    QStringList rows;
    rows << "Index"; // before the row numbers, so the corner reads "Index"
    for (int i = 1; i <= 50; ++i)
        rows << QString::number(i);
    Grid->SetRowHeaders(rows);
    lay->addWidget(Grid);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    lay->addLayout(bottom);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (!filling_)
            GridSetEditText(col, row, Grid->Cells(col, row));
    });
    connect(Grid, &QTableWidget::cellClicked, this, [this] { GridClick(); });
    resize(220, 300);
}

void TDurationEditForm::Prepare(const QStringList& durations)
{
    list_ = durations;
    list_.insert(0, "Duration (Sec)");
    filling_ = true;
    Grid->SetRowCount(static_cast<int>(list_.size()));
    for (int r = 0; r < list_.size(); ++r) {
        Grid->SetCells(0, r, r < Grid->RowHeaders().size() ? Grid->RowHeaders()[r] : QString());
        Grid->SetCells(1, r, list_[r]);
    }
    filling_ = false;
    pending_ = false;
}

void TDurationEditForm::GridSetEditText(int, int row, const QString& text)
{
    if (row < 1 || row >= list_.size())
        return;
    pending_ = true;
    pendingRow_ = row;
    // The games refuse an interval that is not above 0: such a text, as one that is no number
    // or one no float holds, keeps the previous value.
    const auto v = TextToFloat(text.trimmed().toStdString());
    if (v && std::isfinite(float(*v)) && *v * 100 >= 0.5L)
        pendingText_ = QString::fromStdString(FormatFloat("0.00", *v));
    else
        pendingText_ = list_[row];
    // A cell's text arrives when its editor closes: that is the commit, so a refused text shows
    // the value it keeps at once, also when the next cell is reached by the keyboard.
    CommitEdit();
}

QString TDurationEditForm::GridGetEditText(int, int row) const
{
    return row >= 0 && row < list_.size() ? list_[row] : QString();
}

void TDurationEditForm::GridClick() { CommitEdit(); }

void TDurationEditForm::CommitEdit()
{
    if (!pending_)
        return;
    pending_ = false;
    filling_ = true;
    if (Grid->Cells(1, pendingRow_) != pendingText_)
        Grid->SetCells(1, pendingRow_, pendingText_);
    filling_ = false;
    if (list_[pendingRow_] != pendingText_)
        list_[pendingRow_] = pendingText_;
}

QStringList TDurationEditForm::Result()
{
    CommitEdit();
    QStringList out = list_;
    if (!out.isEmpty())
        out.removeFirst();
    return out;
}

bool TDurationEditForm::Execute(QStringList& durations)
{
    Prepare(durations);
    if (exec() != QDialog::Accepted)
        return false;
    durations = Result();
    return true;
}

} // namespace mirel
