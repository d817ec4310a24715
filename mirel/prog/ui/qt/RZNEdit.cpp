/*
 * Filters every edit in keyPressEvent by building the text that the key would produce and letting
 * it through only when TextValid accepts it. TextValid allows empty text, a lone sign, or whatever
 * the subclass's Converts parses. Pastes from the context menu and drops are caught afterwards
 * through textEdited, which puts back lastValid_. TEditReal and TEditInteger parse with
 * TextToFloat and TextToInt, clamp when validation is on, and write values back through
 * FormatFloat with their format string. Leaving the edit reformats its text unless KeepTextOnExit
 * is set.
 */
#include "mirel/prog/ui/qt/RZNEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>

#include "mirel/prog/ui/core/FloatFmt.h"

namespace mirel {

TEditNumeric::TEditNumeric(QWidget* parent) : QLineEdit(parent)
{
    ShowNoTextMessage = [this](const QString& text) {
        QMessageBox::information(this, QApplication::applicationName(), text, QMessageBox::Ok);
    };
    // Pastes through the context menu or drops bypass the key filter: put back the
    // last valid text when they would leave something that is not a number.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (TextValid(t))
            lastValid_ = t;
        else
            setText(lastValid_);
    });
    // textChanged also covers setText from code, so a valid value set that way becomes the
    // fallback text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (TextValid(t))
            lastValid_ = t;
    });
}

bool TEditNumeric::TextValid(const QString& text) const
{
    return text.isEmpty() || text == "-" || text == "+" || Converts(text);
}

QString TEditNumeric::withoutSelection() const
{
    QString t = text();
    if (hasSelectedText())
        return t.remove(selectionStart(), selectedText().size());
    return t;
}

// Gives the text as if insert replaced the selection or went in at the cursor. For "12" with the
// cursor at 1, inserting "5" gives "152".
QString TEditNumeric::replacingSelection(const QString& insert) const
{
    QString t = text();
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    int len = hasSelectedText() ? selectedText().size() : 0;
    return t.left(start) + insert + t.mid(start + len);
}

void TEditNumeric::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int key = e->key();
    if (ctrl && key == Qt::Key_C) {
        if (hasSelectedText())
            QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (ctrl && key == Qt::Key_V) {
        const QString clip = QApplication::clipboard()->text();
        if (clip.isEmpty()) {
            if (ShowNoTextMessage)
                ShowNoTextMessage("No text on the Clipboard");
            return;
        }
        // The whole clipboard is pasted only if the result is valid; otherwise the key is silently
        // dropped.
        if (TextValid(replacingSelection(clip)))
            insert(clip);
        return;
    }
    if (ctrl && key == Qt::Key_X) {
        // A cut is refused when removing the selection would leave text that is not valid.
        if (hasSelectedText() && TextValid(withoutSelection())) {
            QApplication::clipboard()->setText(selectedText());
            del();
        }
        return;
    }
    if (key == Qt::Key_Delete && !ctrl) {
        QString t = text();
        // With no selection, Delete removes the character after the cursor; at the end of the
        // text, remove changes nothing.
        QString result = hasSelectedText() ? withoutSelection() : t.remove(cursorPosition(), 1);
        if (!TextValid(result))
            return;
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Backspace) {
        QString t = text();
        QString result;
        // Backspace at the start of the text leaves it unchanged, which is valid whenever the
        // current text is.
        if (hasSelectedText())
            result = withoutSelection();
        else if (cursorPosition() > 0)
            result = t.remove(cursorPosition() - 1, 1);
        else
            result = t;
        if (TextValid(result))
            QLineEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Taken here so a dialog's default button does not fire from inside the edit.
        e->accept();
        return;
    }
    const QString typed = e->text();
    if (!typed.isEmpty() && !ctrl) {
        QChar c = typed.at(0);
        // A printable character goes through CaseOf and is inserted only if it is a single
        // character, CharAccepted allows it and the result is valid. The event is accepted either
        // way, so refused characters never reach QLineEdit.
        if (c.isPrint()) {
            c = CaseOf(c);
            if (typed.size() == 1 && CharAccepted(c) && TextValid(replacingSelection(QString(c))))
                insert(QString(c));
            e->accept();
            return;
        }
    }
    // Navigation keys and the Ctrl shortcuts other than C, V and X are left to QLineEdit.
    QLineEdit::keyPressEvent(e);
}

void TEditNumeric::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Keyboard focus selects all the text, but a left click that is placing the cursor does not.
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TEditNumeric::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (!KeepTextOnExit)
        Reformat();
}

// ---- TEditReal

TEditReal::TEditReal(QWidget* parent) : TEditNumeric(parent) {}

bool TEditReal::CharAccepted(QChar c) const
{
    // Only ASCII digits count, so digits from other scripts are refused.
    return (c.isDigit() && c.unicode() < 128) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

bool TEditReal::Converts(const QString& text) const
{
    if (TextToFloat(text.toStdString()))
        return true;
    // An exponent still being typed ("1E", "1E-") is let through; it reads as MinValue until complete.
    QString t = text.toUpper();
    if (t.endsWith("E+") || t.endsWith("E-"))
        t.chop(2);
    else if (t.endsWith('E'))
        t.chop(1);
    else
        return false;
    // After the partial exponent is removed, the rest must parse and contain no other E. "1E" is
    // checked as "1" and let through; "1E5E" leaves "1E5", which still holds an E, and is refused.
    return !t.contains('E') && TextToFloat(t.toStdString()).has_value();
}

long double TEditReal::Clamp(long double v) const
{
    if (!validate_)
        return v;
    if (v < MinValue)
        return MinValue;
    if (v > MaxValue)
        return MaxValue;
    return v;
}

long double TEditReal::Value() const
{
    const std::string t = text().toStdString();
    if (t.empty())
        return Clamp(0);
    auto v = TextToFloat(t);
    // Empty text reads as 0 clamped. Unparsable text such as "-" or "1E" reads as MinValue,
    // without clamping.
    return v ? Clamp(*v) : MinValue;
}

void TEditReal::SetValue(long double v)
{
    // Uppercased so that an exponent shows as E, the case CaseOf gives typed letters.
    setText(QString::fromStdString(FormatFloat(format_.toStdString(), Clamp(v))).toUpper());
}

void TEditReal::SetFormatString(const QString& f)
{
    format_ = f;
    // Rewrites the current text in the new format.
    SetValue(Value());
}

void TEditReal::SetValidate(bool v)
{
    validate_ = v;
    // Turning validation on clamps and rewrites the value already shown.
    SetValue(Value());
}

// ---- TEditInteger

TEditInteger::TEditInteger(QWidget* parent) : TEditNumeric(parent) {}

bool TEditInteger::CharAccepted(QChar c) const
{
    return (c.isDigit() && c.unicode() < 128) || c == '+' || c == '-';
}

bool TEditInteger::Converts(const QString& text) const { return TextToInt(text.toStdString()).has_value(); }

int TEditInteger::Clamp(int v) const
{
    if (!validate_)
        return v;
    if (v < min_)
        return min_;
    if (v > max_)
        return max_;
    return v;
}

int TEditInteger::Value() const
{
    const std::string t = text().toStdString();
    if (t.empty())
        return Clamp(0);
    auto v = TextToInt(t);
    // Empty text reads as 0 clamped; text that does not parse reads as the minimum.
    return v ? Clamp(*v) : min_;
}

void TEditInteger::SetValue(int v)
{
    // The integer is formatted through FormatFloat with this edit's format string.
    setText(QString::fromStdString(FormatFloat(format_.toStdString(), Clamp(v))));
}

void TEditInteger::SetFormatString(const QString& f)
{
    format_ = f;
    SetValue(Value());
}

void TEditInteger::SetValidate(bool v)
{
    validate_ = v;
    SetValue(Value());
}

} // namespace mirel
