/*
 * Builds the integrity tab and fills it from a check run. The page reaches the level, the texture
 * names and the selection only through the three callbacks its owner sets. A missing level makes
 * "go" do nothing, and missing texture names make the check run with an empty list. Each run
 * rebuilds the list widget and objects_ in one loop, so list row i and objects_[i] come from the
 * same report line; that pairing is how a clicked row finds its object.
 */
#include "level-editor/gui/integrity.h"

#include "level-editor/gui/core_integrity.h"

#include "level-editor/core/map.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantor {

TIntegrityPage::TIntegrityPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("tsInteg");
    cbInteg = new QPushButton("go", this);
    cbInteg->setObjectName("cbInteg");
    cbVisOnly = new QCheckBox("check visible only", this);
    cbVisOnly->setObjectName("cbVisOnly");
    lbInteg = new QListWidget(this);
    lbInteg->setObjectName("lbInteg");
    auto* row = new QHBoxLayout;
    row->addWidget(cbInteg);
    row->addWidget(cbVisOnly);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(lbInteg, 1);
    connect(cbInteg, &QPushButton::clicked, this, &TIntegrityPage::cbIntegClick);
    connect(lbInteg, &QListWidget::itemClicked, this, &TIntegrityPage::lbIntegClick);
}

TQMovable* TIntegrityPage::LineObject(int row) const
{
    // A row outside objects_, such as -1 for an item not in the list, gives no object rather than
    // an out-of-range read.
    return row >= 0 && std::size_t(row) < objects_.size() ? objects_[std::size_t(row)] : nullptr;
}

void TIntegrityPage::cbIntegClick()
{
    TQMap* level = map ? map() : nullptr;
    if (!level)
        return;
    // The wait cursor is set only after a level is found, so the early return above leaves no
    // cursor override behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<std::string> names = textureNames ? textureNames() : std::vector<std::string>{};
    TCheckReport report;
    TIntegrityChecker checker(names, report);
    CheckIntegrity(*level, checker, cbVisOnly->isChecked());
    // Updates are held off while the list is cleared and refilled, so it repaints once rather than
    // once per added line.
    lbInteg->setUpdatesEnabled(false);
    lbInteg->clear();
    // objects_ is cleared along with the list and filled in the same loop, so both keep the same
    // length and order.
    objects_.clear();
    for (const TReportLine& line : report) {
        lbInteg->addItem(QString::fromStdString(line.text));
        objects_.push_back(line.object);
    }
    lbInteg->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TIntegrityPage::lbIntegClick(QListWidgetItem* item)
{
    if (!item)
        return;
    TQMovable* object = LineObject(lbInteg->row(item));
    // The level may have changed since the check: only an object still in it is selected.
    TQMap* level = map ? map() : nullptr;
    if (object && level && level->Contains(object) && selectObject)
        selectObject(object);
}

} // namespace vantor
