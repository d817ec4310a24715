#pragma once
// A string grid with header lists for its fixed row and column, per-cell text requests,
// a selected-cell notification, optional 3-D cell edges and a last column that fills
// the grid's width.
#include <QBrush>
#include <QFont>
#include <QStringList>
#include <QTableWidget>
#include <functional>

namespace mirel {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TStringGridEx : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGridEx(QWidget* parent = nullptr);

    // The grid's own geometry: counts include the fixed row and column.
    int ColCount() const { return columnCount(); }
    void SetColCount(int n) { setColumnCount(n); applyExpand(); }
    int RowCount() const { return rowCount(); }
    void SetRowCount(int n) { setRowCount(n); }
    int FixedCols = 1, FixedRows = 1;
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    void SetColWidths(int col, int width) { setColumnWidth(col, width); applyExpand(); }
    int GridLineWidth() const { return showGrid() ? 1 : 0; }

    bool Cell3D() const { return cell3D_; }
    void SetCell3D(bool on);
    const QStringList& ColHeaders() const { return colHeaders_; }
    void SetColHeaders(const QStringList& l);
    const QStringList& RowHeaders() const { return rowHeaders_; }
    void SetRowHeaders(const QStringList& l);
    bool ExpandLastCol() const { return expandLastCol_; }
    void SetExpandLastCol(bool on);
    TAlignment TextAlign = taLeftJustify;
    bool DefaultDrawing = true;

    std::function<void(QObject* sender, int col, int row, int state, QBrush& brush, QFont& font, TAlignment& align,
                       QString& text)>
        OnRequestText;
    std::function<void(QObject* sender, int fromCol, int fromRow, int toCol, int toRow)> OnSelectedCellChange;

    // The text a cell shows, after headers and OnRequestText.
    QString DisplayText(int col, int row, TAlignment* align = nullptr, QBrush* brush = nullptr,
                        QFont* font = nullptr) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyExpand();
    bool cell3D_ = false;
    QStringList colHeaders_, rowHeaders_;
    bool expandLastCol_ = false;
};

} // namespace mirel
