#pragma once
// Single-line edit controls that accept only numbers: every keystroke, paste and cut is
// tried on the text it would give, and refused unless that text is a number (or empty,
// "-" or "+"). Values are clamped to [MinValue, MaxValue] when Validate is set.
#include <QLineEdit>
#include <functional>
#include <string>

namespace mirel {

class TEditNumeric : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditNumeric(QWidget* parent = nullptr);
    bool TextValid(const QString& text) const;
    // Shown when Ctrl+V finds no text; tests replace it.
    std::function<void(const QString&)> ShowNoTextMessage;
    // Leaving the edit normally rewrites its text as its value; a dialog that checks the text
    // itself (on OK) keeps it as typed instead.
    bool KeepTextOnExit = false;

protected:
    virtual bool CharAccepted(QChar c) const = 0;
    virtual bool Converts(const QString& text) const = 0;
    virtual void Reformat() = 0;
    virtual QChar CaseOf(QChar c) const { return c; }

    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString withoutSelection() const;
    QString replacingSelection(const QString& insert) const;
    QString lastValid_;
};

class TEditReal : public TEditNumeric {
    Q_OBJECT
public:
    explicit TEditReal(QWidget* parent = nullptr);
    QString FormatString() const { return format_; }
    void SetFormatString(const QString& f);
    long double MaxValue = 0, MinValue = 0;
    bool Validate() const { return validate_; }
    void SetValidate(bool v);
    long double Value() const;
    void SetValue(long double v);
    long double Clamp(long double v) const;

protected:
    bool CharAccepted(QChar c) const override;
    bool Converts(const QString& text) const override;
    void Reformat() override { SetValue(Value()); }
    QChar CaseOf(QChar c) const override { return c.toUpper(); }

private:
    QString format_;
    bool validate_ = false;
};

class TEditInteger : public TEditNumeric {
    Q_OBJECT
public:
    explicit TEditInteger(QWidget* parent = nullptr);
    QString FormatString() const { return format_; }
    void SetFormatString(const QString& f);
    int MaxValue() const { return max_; }
    int MinValue() const { return min_; }
    virtual void SetMaxValue(int v) { max_ = v; }
    virtual void SetMinValue(int v) { min_ = v; }
    bool Validate() const { return validate_; }
    void SetValidate(bool v);
    int Value() const;
    void SetValue(int v);
    int Clamp(int v) const;

protected:
    bool CharAccepted(QChar c) const override;
    bool Converts(const QString& text) const override;
    void Reformat() override { SetValue(Value()); }

    QString format_;
    int max_ = 0, min_ = 0;
    bool validate_ = false;
};

class TEditCardinal : public TEditInteger {
    Q_OBJECT
public:
    using TEditInteger::TEditInteger;
    void SetMaxValue(int v) override { max_ = v < 0 ? 0 : v; }
    void SetMinValue(int v) override { min_ = v < 0 ? 0 : v; }

protected:
    bool CharAccepted(QChar c) const override { return c.isDigit() && c.unicode() < 128; }
};

} // namespace mirel
