#pragma once
// The "integrity" tab: "go" checks the level and lists the findings; clicking a finding selects
// its object in the map tree.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vantor {

class TQMap;
class TQMovable;

class TIntegrityPage : public QWidget {
    Q_OBJECT
public:
    explicit TIntegrityPage(QWidget* parent = nullptr);

    // What the page needs from the main window: the level, the current game's texture names
    // and the selection of an object's tree node.
    std::function<TQMap*()> map;
    std::function<std::vector<std::string>()> textureNames;
    std::function<void(TQMovable*)> selectObject;

    // The object a report line carries, or none.
    TQMovable* LineObject(int row) const;

    QPushButton* cbInteg;
    QCheckBox* cbVisOnly;
    QListWidget* lbInteg;

public slots:
    void cbIntegClick();
    void lbIntegClick(QListWidgetItem* item);

private:
    std::vector<TQMovable*> objects_;
};

} // namespace vantor
