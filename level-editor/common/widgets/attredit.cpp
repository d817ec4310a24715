/*
 * Builds the dialog that edits one attribute and the two-column look of an entity's attribute
 * list. The dialog is filled with SetAttribute, placed with PlaceAt and, once accepted, read back
 * through Key and Value; okClick stands between the user and acceptance, so text that
 * AttributeTextFault finds fault with never leaves the dialog. The list side has two parts:
 * AttributeListLine makes each "key<tab>value" line, and TAttributeLineDelegate, installed by
 * SetUpAttributeList, splits that text again at draw time so the values line up.
 */
#include "level-editor/common/widgets/attredit.h"

#include "level-editor/common/vcore/helpers.h"

#include <QGridLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace vantor {

namespace {
// The explicit size keeps the whole string, and the local 8-bit encoding matches the toLocal8Bit
// conversion in Key and Value, so a key or value round-trips unchanged.
QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
}

TfAttrEdit::TfAttrEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName("TfAttrEdit");
    setWindowTitle("attribute edit");
    auto* grid = new QGridLayout(this);
    auto* lbName = new QLabel("name", this);
    tbAttr = new QLineEdit(this);
    tbAttr->setObjectName("tbAttr");
    auto* lbValue = new QLabel("value", this);
    tbValue = new QLineEdit(this);
    tbValue->setObjectName("tbValue");
    lbName->setBuddy(tbAttr);
    lbValue->setBuddy(tbValue);
    grid->addWidget(lbName, 0, 0);
    grid->addWidget(tbAttr, 0, 1);
    grid->addWidget(lbValue, 1, 0);
    grid->addWidget(tbValue, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    // As the default button, Enter in either field goes through okClick and its check, not
    // straight to accept.
    cbOk->setDefault(true);
    cbCancel = new QPushButton("cancel", this);
    cbCancel->setObjectName("cbCancel");
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    lbFault = new QLabel(this);
    lbFault->setObjectName("lbFault");
    lbFault->setWordWrap(true);
    lbFault->setStyleSheet("color: #b00000");
    lbFault->hide();
    // The fault label spans both columns between the fields and the buttons and stays hidden until
    // a refusal.
    grid->addWidget(lbFault, 2, 0, 1, 2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    tbAttr->setMinimumWidth(220);
    connect(cbOk, &QPushButton::clicked, this, &TfAttrEdit::okClick);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfAttrEdit::SetAttribute(const std::string& key, const std::string& value)
{
    tbAttr->setText(qtext(key));
    tbValue->setText(qtext(value));
    QLineEdit* focus = !key.empty() && key[0] == '<' ? tbAttr : tbValue;
    focus->setFocus();
    focus->selectAll();
}

void TfAttrEdit::okClick()
{
    // Refused here, where it was typed, with the text kept for mending.
    const std::string fault = AttributeTextFault(Key(), Value());
    if (fault.empty()) {
        accept();
        return;
    }
    lbFault->setText(QString::fromStdString(fault));
    lbFault->show();
    // The dialog grows to show the whole refusal, however many lines it wraps to.
    layout()->activate();
    // The layout is activated first so sizeHint already counts the now visible label; the height
    // only grows, never shrinks.
    resize(width(), std::max(height(), sizeHint().height()));
    if (layout()->hasHeightForWidth())
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    // The key is checked alone with an empty value: if that passes, the fault lies in the value,
    // so the value field gets the focus; otherwise the key does.
    QLineEdit* field = AttributeTextFault(Key(), "").empty() ? tbValue : tbAttr;
    field->setFocus();
}

std::string TfAttrEdit::Key() const { return tbAttr->text().toLocal8Bit().toStdString(); }

std::string TfAttrEdit::Value() const { return tbValue->text().toLocal8Bit().toStdString(); }

void TfAttrEdit::PlaceAt(const QPoint& topLeft)
{
    QSize size = sizeHint().expandedTo(this->size());
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint p = topLeft;
    if (screen) {
        QRect area = screen->availableGeometry();
        // The upper bound keeps the right edge on the screen. For example, with a work area from 0
        // to 1919 and a 400-wide dialog at x 1800, x becomes 1520; std::max pins a dialog wider
        // than the screen to the left edge.
        p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    move(p);
}

std::string AttributeListLine(const std::string& key, const std::string& value)
{
    // A 5-character key is padded to 16 before the tab; a 20-character key gets the width 20 and
    // stays whole.
    return PadRight(key, std::max<int>(16, int(key.size()))) + "\t" + value;
}

namespace {

// Draws a "key<tab>value" line as two columns, the values starting just past the list's longest
// key; the padding and the tab stop would push them far enough right to be cut off. The line's
// text stays as it is.
class TAttributeLineDelegate : public QStyledItemDelegate {
public:
    explicit TAttributeLineDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const auto [key, value] = split(opt.text);
        // The style then draws the background, selection and focus without text; key and value are
        // drawn over them by hand.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        painter->drawText(text, flags, key);
        painter->drawText(text.adjusted(keyColumn(opt.fontMetrics), 0, 0, 0), flags, value);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        const auto [key, value] = split(opt.text);
        const int textWidth = keyColumn(opt.fontMetrics) + opt.fontMetrics.horizontalAdvance(value);
        // The base hint's room around the text (margins and focus frame) is kept.
        const int around = std::max(0, base.width() - opt.fontMetrics.horizontalAdvance(opt.text));
        return {textWidth + around, base.height()};
    }

private:
    static std::pair<QString, QString> split(const QString& line)
    {
        const qsizetype tab = line.indexOf('\t');
        // A line without a tab is all key and has an empty value.
        if (tab < 0)
            return {line, {}};
        QString key = line.left(tab);
        // The padding from AttributeListLine is trimmed so it does not widen the key column.
        while (key.endsWith(' '))
            key.chop(1);
        return {key, line.mid(tab + 1)};
    }

    int keyColumn(const QFontMetrics& fm) const
    {
        int widest = 0;
        // Every item is measured on each paint and size hint, so the column follows the list's
        // current longest key.
        for (int i = 0; i < list_->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(split(list_->item(i)->text()).first));
        return widest + fm.horizontalAdvance("  ");
    }

    QListWidget* list_;
};

} // namespace

void SetUpAttributeList(QListWidget* list)
{
    // The delegate is parented to the list, so the list owns and deletes it.
    list->setItemDelegate(new TAttributeLineDelegate(list));
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->setTextElideMode(Qt::ElideNone);
    list->setWordWrap(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

} // namespace vantor
