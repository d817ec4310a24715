/*
 * Paints TStringGridEx cells through a delegate that asks DisplayText for each cell's text,
 * alignment, brush and font. Header lists and OnRequestText therefore change only what is drawn,
 * never the stored items. The public methods take (col, row) while QTableWidget takes (row, col),
 * so every wrapper swaps the two. Cell-change signals are turned into OnSelectedCellChange calls.
 * The last column is re-stretched after resizes, column count changes and width changes.
 */
#include "mirel/prog/ui/qt/GridsEx.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace mirel {

namespace {
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TStringGridEx* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int col = index.column(), row = index.row();
        // Example: with FixedCols = 1 and FixedRows = 1, column 0 and row 0 are fixed.
        const bool fixed = col < grid_->FixedCols || row < grid_->FixedRows;
        const bool selected = option.state & QStyle::State_Selected;
        // This default brush is handed to OnRequestText, which may replace it.
        QBrush brush = fixed      ? grid_->palette().button()
                       : selected ? grid_->palette().highlight()
                                  : grid_->palette().base();
        QFont font = grid_->font();
        TAlignment align = grid_->TextAlign;
        // Without default drawing, Qt paints the stored item text, so headers, OnRequestText and
        // the colours chosen above are not used.
        if (!grid_->DefaultDrawing) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QString text = grid_->DisplayText(col, row, &align, &brush, &font);
        p->save();
        p->fillRect(option.rect, brush);
        p->setFont(font);
        // A selected fixed cell keeps the normal text colour because its background stays the
        // button colour.
        p->setPen(selected && !fixed ? grid_->palette().highlightedText().color() : grid_->palette().text().color());
        const Qt::Alignment h = align == taRightJustify ? Qt::AlignRight : align == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        QString line = text;
        // Each tab becomes eight spaces, because the text is drawn on a single line.
        line.replace('\t', "        ");
        p->drawText(option.rect.adjusted(2, 0, -2, 0), h | Qt::AlignVCenter | Qt::TextSingleLine, line);
        // The light left and top edges give the 3-D look, and they are drawn only while grid lines
        // are shown.
        if (grid_->Cell3D() && grid_->showGrid()) {
            p->setPen(grid_->palette().highlightedText().color());
            p->drawLine(option.rect.topLeft(), option.rect.bottomLeft());
            p->drawLine(option.rect.topLeft(), option.rect.topRight());
        }
        p->restore();
    }

private:
    TStringGridEx* grid_;
};
} // namespace

TStringGridEx::TStringGridEx(QWidget* parent) : QTableWidget(parent)
{
    // The fixed row and column serve as headers, so Qt's own headers are hidden.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setColumnCount(5);
    setRowCount(5);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The handler gets from-col, from-row, to-col, to-row, reordered from Qt's (row, col, prevRow,
    // prevCol). The first current cell reports a previous position of -1.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
        if (OnSelectedCellChange)
            OnSelectedCellChange(this, prevCol, prevRow, col, row);
    });
}

QString TStringGridEx::Cells(int col, int row) const
{
    const QTableWidgetItem* it = item(row, col);
    // A cell that was never set has no item and reads as empty.
    return it ? it->text() : QString();
}

void TStringGridEx::SetCells(int col, int row, const QString& text)
{
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        // Only newly created items in the fixed area lose selection and editing; items that
        // already exist keep their flags.
        if (col < FixedCols || row < FixedRows)
            it->setFlags(Qt::ItemIsEnabled);
        setItem(row, col, it);
    }
    it->setText(text);
}

QString TStringGridEx::DisplayText(int col, int row, TAlignment* align, QBrush* brush, QFont* font) const
{
    QString text = Cells(col, row);
    // Only non-empty entries override. At (0, 0) the column header is applied second, so it wins
    // over the row header.
    if (col == 0 && FixedCols > 0 && row < rowHeaders_.size() && !rowHeaders_[row].isEmpty())
        text = rowHeaders_[row];
    if (row == 0 && FixedRows > 0 && col < colHeaders_.size() && !colHeaders_[col].isEmpty())
        text = colHeaders_[col];
    TAlignment a = TextAlign;
    // Without a brush pointer the handler gets an empty QBrush; the font falls back to the grid's
    // font.
    QBrush b = brush ? *brush : QBrush();
    QFont f = font ? *font : this->font();
    if (OnRequestText) {
        // The state is a bit set: a current cell in the fixed area gets 5.
        int state = 0;
        if (col < FixedCols || row < FixedRows)
            state |= 4; // fixed
        if (row == currentRow() && col == currentColumn())
            state |= 1; // selected
        // The cast lets the handler get a non-const sender.
        OnRequestText(const_cast<TStringGridEx*>(this), col, row, state, b, f, a, text);
    }
    // Each output is written only when its pointer is given.
    if (align)
        *align = a;
    if (brush)
        *brush = b;
    if (font)
        *font = f;
    return text;
}

void TStringGridEx::SetCell3D(bool on)
{
    if (on == cell3D_)
        return;
    cell3D_ = on;
    viewport()->update();
}

void TStringGridEx::SetColHeaders(const QStringList& l)
{
    colHeaders_ = l;
    viewport()->update();
}

void TStringGridEx::SetRowHeaders(const QStringList& l)
{
    rowHeaders_ = l;
    viewport()->update();
}

void TStringGridEx::SetExpandLastCol(bool on)
{
    expandLastCol_ = on;
    applyExpand();
}

void TStringGridEx::resizeEvent(QResizeEvent* e)
{
    QTableWidget::resizeEvent(e);
    // Runs after the base class so the viewport already has its new width.
    applyExpand();
}

void TStringGridEx::applyExpand()
{
    if (!expandLastCol_ || columnCount() == 0)
        return;
    // Qt draws grid lines inside the column widths, so the columns simply add up.
    int used = 0;
    // Example: column widths 48 and 106 in a 250-pixel viewport leave 96 for a third, last column.
    for (int c = 0; c + 1 < columnCount(); ++c)
        used += columnWidth(c);
    const int rest = viewport()->width() - used;
    // When the other columns already fill the viewport, the last column keeps its width.
    if (rest > 0)
        setColumnWidth(columnCount() - 1, rest);
}

} // namespace mirel
