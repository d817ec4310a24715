#pragma once
// The run window's list of output lines. A compiler can write one line of megabytes in many
// small pieces: each piece is decoded and measured alone, and a long line is drawn only where
// it shows, so the window keeps up with the output and stays responsive.
#include "build-tool/RunLog.h"

#include <QAbstractListModel>
#include <QFont>
#include <QStyledItemDelegate>

#include <vector>

namespace tolvh2 {

class TRunLogLines : public QAbstractListModel {
    Q_OBJECT
public:
    // A line from this many characters on is measured and drawn in blocks.
    static constexpr int kLongLine = 512;
    static constexpr int kBlock = 256;

    explicit TRunLogLines(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // The font the list draws with, and the room its items leave beside the text.
    void SetFont(const QFont& font, int textMargins);
    void Clear();
    // The log's lines from row `from` on have changed: that row may have grown, rows after it are new.
    void Update(const TRunLog& log, int from);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString Text(int row) const;
    bool IsLong(int row) const { return lines_[std::size_t(row)].blockX.size() > 0; }
    // Draws the part of a long line between the x positions `left` and `right`, its text
    // starting at `x` in the item's text rectangle `rect`.
    void DrawLong(QPainter& painter, int row, qreal x, const QRectF& rect, qreal left, qreal right) const;

private:
    struct Line {
        QString text;             // decoded so far
        std::size_t decoded = 0;  // bytes of the log's line decoded into text
        qreal width = 0;          // of the whole line, text and tail
        QString tail;             // the last bytes, while they may be an incomplete character
        // Long lines: where each block starts in text, and at which x.
        std::vector<int> blockStart;
        std::vector<qreal> blockX;
    };
    void Grow(Line& line, const std::string& bytes);
    void Measure(Line& line) const;
    // The width of a piece of a long line: the sum of its characters' advances (the first 256
    // characters' looked up), which is the width for the fixed-pitch font the list uses.
    qreal Advance(const QString& text, int from, int to) const;

    std::vector<Line> lines_;
    QFont font_;
    std::vector<qreal> latin_; // advances of the characters 0 to 255
    int margins_ = 0;
    qreal widest_ = 0;
};

// Draws a long line's visible part; short lines as any list draws them.
class TRunLogDelegate : public QStyledItemDelegate {
public:
    TRunLogDelegate(const TRunLogLines& lines, QObject* parent) : QStyledItemDelegate(parent), lines_(lines) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TRunLogLines& lines_;
};

} // namespace tolvh2
