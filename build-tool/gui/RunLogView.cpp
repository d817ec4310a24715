/*
 * A list model and delegate that show the run log's lines while they grow. For each row, Update
 * takes the line's bytes from a TRunLog and decodes only the bytes not yet decoded (Grow), keeping
 * back a last character that may be incomplete as the tail, and then measures the line (Measure).
 * A line of kLongLine characters or more gets block starts and x positions, each finished block
 * measured once, so DrawLong can paint only the blocks inside the visible span. SetFont measures
 * every line again, so widths always follow the current font, and each row reports the widest
 * line's width as its size hint.
 */
#include "build-tool/gui/RunLogView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolvh2 {

namespace {

// Where the bytes from `from` on may be cut without cutting a character: before the start of
// the last character when that character may still be incomplete. Decoding up to there and
// the rest later gives what decoding the whole line at once gives.
std::size_t SafeCut(const std::string& bytes, std::size_t from)
{
    const std::size_t end = bytes.size();
    // It walks back at most four bytes, never past `from`, looking for the lead byte of the last
    // character.
    for (std::size_t i = end, back = 0; i > from && back < 4; ++back) {
        --i;
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte
        // The sequence length comes from the lead byte: 0xE2 gives 3. A byte that is not a valid
        // lead byte counts as 1.
        const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        // For example, a line ending in E2 82 has its lead byte two from the end but needs 3
        // bytes, so the cut goes before E2. Once all three bytes are there, the cut is at the end.
        return end - i >= len ? end : i;
    }
    // The cut is at the end when there is nothing to look at, or when only continuation bytes are
    // found (four of them, or all of them back to `from`).
    return end;
}

} // namespace

void TRunLogLines::SetFont(const QFont& font, int textMargins)
{
    font_ = font;
    margins_ = textMargins;
    const QFontMetricsF fm(font_);
    // Advances for code points 0 to 255 are cached, so Advance needs no font lookup for those
    // characters.
    latin_.resize(256);
    for (int c = 0; c < 256; ++c)
        latin_[std::size_t(c)] = fm.horizontalAdvance(QChar(c));
    widest_ = 0;
    for (Line& line : lines_) {
        // Block positions depend on the font, so they are dropped here and Measure builds them
        // again.
        line.blockStart.clear();
        line.blockX.clear();
        Measure(line);
        widest_ = std::max(widest_, line.width);
    }
    if (!lines_.empty()) {
        // Row sizes come from widest_, so the views are told to lay out again.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

void TRunLogLines::Clear()
{
    beginResetModel();
    lines_.clear();
    widest_ = 0;
    endResetModel();
}

int TRunLogLines::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QString TRunLogLines::Text(int row) const
{
    const Line& line = lines_[std::size_t(row)];
    // The tail, the last few bytes decoded on their own, is shown as well.
    return line.tail.isEmpty() ? line.text : line.text + line.tail;
}

QVariant TRunLogLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return Text(index.row());
    if (role == Qt::SizeHintRole)
        return QSize(static_cast<int>(std::ceil(widest_)) + margins_, 14);
    return {};
}

void TRunLogLines::Grow(Line& line, const std::string& bytes)
{
    // Only bytes after those already decoded are looked at; earlier calls turned the rest into
    // text.
    const std::size_t cut = SafeCut(bytes, line.decoded);
    if (cut > line.decoded)
        line.text += QString::fromLocal8Bit(bytes.data() + line.decoded, qsizetype(cut - line.decoded));
    line.decoded = cut;
    // The tail is decoded again on every call; it is at most the few bytes SafeCut keeps back.
    line.tail = QString::fromLocal8Bit(bytes.data() + cut, qsizetype(bytes.size() - cut));
}

void TRunLogLines::Measure(Line& line) const
{
    const QFontMetricsF fm(font_);
    // A short line with no blocks is measured whole with the font metrics. Once a line has blocks
    // it keeps using them.
    if (line.blockX.empty() && line.text.size() + line.tail.size() < kLongLine) {
        line.width = fm.horizontalAdvance(line.tail.isEmpty() ? line.text : line.text + line.tail);
        return;
    }
    if (line.blockX.empty()) {
        // The first block starts at character 0 and x 0.
        line.blockStart.push_back(0);
        line.blockX.push_back(0);
    }
    // Blocks whose text is complete are measured once.
    for (;;) {
        const int start = line.blockStart.back();
        int end = start + kBlock;
        // A block is fixed only when text continues past its kBlock characters. The last block
        // stays open and is measured again on every call, because text may still grow into it.
        if (end >= line.text.size())
            break;
        // When the cut would split a surrogate pair, the block takes one more character.
        if (line.text.at(end).isLowSurrogate())
            ++end; // a pair stays together
        line.blockX.push_back(line.blockX.back() + Advance(line.text, start, end));
        line.blockStart.push_back(end);
    }
    // The width is the x of the open block, plus the advance of its current text, plus the advance
    // of the tail.
    line.width = line.blockX.back() + Advance(line.text, line.blockStart.back(), int(line.text.size())) +
                 Advance(line.tail, 0, int(line.tail.size()));
}

qreal TRunLogLines::Advance(const QString& text, int from, int to) const
{
    const QFontMetricsF fm(font_);
    qreal w = 0;
    for (int i = from; i < to; ++i) {
        const QChar c = text.at(i);
        // Before SetFont, latin_ is empty, so every character is measured with the font metrics.
        if (c.unicode() < latin_.size())
            w += latin_[c.unicode()];
        else if (c.isHighSurrogate() && i + 1 < to && text.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is measured as one character.
            w += fm.horizontalAdvance(text.mid(i, 2));
            ++i;
        } else
            w += fm.horizontalAdvance(c);
    }
    return w;
}

void TRunLogLines::Update(const TRunLog& log, int from)
{
    const int count = static_cast<int>(log.items.size());
    // This is kept so the end of the call can tell whether the shared row size changed.
    const qreal widestBefore = widest_;
    // Rows before the last are complete: their last bytes are whole characters or never will be.
    for (int row = from; row < count && row < rowCount(); ++row) {
        Line& line = lines_[std::size_t(row)];
        const std::string& bytes = log.items[std::size_t(row)];
        Grow(line, bytes);
        // A row that is no longer the last cannot grow, so its tail is folded into the text and
        // all of its bytes count as decoded.
        if (row < count - 1 && !line.tail.isEmpty()) {
            line.text += line.tail;
            line.tail.clear();
            line.decoded = bytes.size();
        }
        Measure(line);
        widest_ = std::max(widest_, line.width);
        emit dataChanged(index(row), index(row), {Qt::DisplayRole});
    }
    if (count > rowCount()) {
        const int first = rowCount();
        // New rows are decoded and measured inside one insert notice, and every new row except the
        // last is completed in the same way.
        beginInsertRows({}, first, count - 1);
        for (int row = first; row < count; ++row) {
            lines_.emplace_back();
            Line& line = lines_.back();
            const std::string& bytes = log.items[std::size_t(row)];
            Grow(line, bytes);
            if (row < count - 1) {
                line.text += line.tail;
                line.tail.clear();
                line.decoded = bytes.size();
            }
            Measure(line);
            widest_ = std::max(widest_, line.width);
        }
        endInsertRows();
    }
    // Every item is as wide as the widest line (the list lays out items of one size quickly).
    if (widest_ != widestBefore) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

void TRunLogLines::DrawLong(QPainter& painter, int row, qreal x, const QRectF& rect, qreal left, qreal right) const
{
    const Line& line = lines_[std::size_t(row)];
    // The first block that reaches into view.
    auto it = std::upper_bound(line.blockX.begin(), line.blockX.end(), left - x);
    std::size_t k = it == line.blockX.begin() ? 0 : std::size_t(it - line.blockX.begin()) - 1;
    // Drawing stops at the first block that starts at or past the right edge.
    for (; k < line.blockX.size() && x + line.blockX[k] < right; ++k) {
        const bool last = k + 1 == line.blockX.size();
        const int start = line.blockStart[k];
        // The last block is the open one: the rest of the text plus the tail.
        const QString text = last ? line.text.mid(start) + line.tail : line.text.mid(start, line.blockStart[k + 1] - start);
        const qreal w = (last ? line.width : line.blockX[k + 1]) - line.blockX[k];
        painter.drawText(QRectF(x + line.blockX[k], rect.top(), w + 1, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

void TRunLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Invalid indexes and short lines are painted in the standard way.
    if (!index.isValid() || !lines_.IsLong(index.row())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background, selection and focus as for any item, then the text where it shows.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A placeholder text lets the style compute the text rectangle it would use for an item with
    // text. The text is then cleared, so the style paints only the background, selection and
    // focus.
    opt.text = QStringLiteral("x");
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The visible span starts as the item's rectangle and, inside a scroll area, is clipped to the
    // viewport, since a very wide item reaches far beyond it.
    qreal left = option.rect.left(), right = option.rect.right() + 1;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(widget)) {
        left = std::max<qreal>(left, 0);
        right = std::min<qreal>(right, area->viewport()->width());
    }
    // The colour group is chosen as for a standard item: Disabled, else Normal in an active
    // window, else Inactive.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
    lines_.DrawLong(*painter, index.row(), textRect.left(), QRectF(textRect), left, right);
    painter->restore();
}

} // namespace tolvh2
