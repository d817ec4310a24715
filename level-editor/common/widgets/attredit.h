#pragma once
// The small modal editor of one entity attribute: its key and its value.
#include <QDialog>

#include <string>

class QLabel;
class QListWidget;
class QLineEdit;
class QPushButton;

namespace vantor {

class TfAttrEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfAttrEdit(QWidget* parent = nullptr);

    // Shows the key and value; the value takes the focus unless the key begins with "<"
    // (a new attribute, whose key is typed first).
    void SetAttribute(const std::string& key, const std::string& value);
    std::string Key() const;
    std::string Value() const;
    // Places the window's top-left corner at the point, kept on the screen that holds it.
    void PlaceAt(const QPoint& topLeft);

    QLineEdit* tbAttr;
    QLineEdit* tbValue;
    QPushButton* cbOk;
    QPushButton* cbCancel;
    // Why "ok" was refused; hidden while nothing was.
    QLabel* lbFault;

private:
    void okClick();
};

// A line of an entity's attribute list: the key padded to 16 characters (a longer key whole),
// a tab, the value.
std::string AttributeListLine(const std::string& key, const std::string& value);
// Sets up an entity's attribute list: a fixed font, the values in one column just past the
// longest key, and a line wider than the list scrolling sideways whole instead of being cut off.
void SetUpAttributeList(QListWidget* list);

} // namespace vantor
