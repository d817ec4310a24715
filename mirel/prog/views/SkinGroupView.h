#pragma once
// The "Skin Group Editor" page of the main window's left area: skin groups and their
// skins as a two-level tree, the current skin chosen there, skins and groups reordered by
// dragging, renamed in place, and the hub's skin commands and player colours.
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

#include "mirel/prog/ui/qt/Filedlgs.h"
#include "mirel/prog/ui/qt/Spdbtns.h"
#include "mirel/prog/ui/qt/TimersQt.h"
#include "orvik/hub/MDLEdit.h"

namespace mirel {

// The skin import settings of the "Import/Export" options page.
struct TSkinImportSettings {
    bool AskImportOptions = true;
    bool ReplaceSkins = true;
    bool CropSkins = true;
};

class TSkinGroupViewer;

// The tree: drops go to the viewer, which moves skins and groups through the hub.
class TSkinTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TSkinTreeView(TSkinGroupViewer* viewer);
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void dropEvent(QDropEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    TSkinGroupViewer* viewer_;
};

class TSkinGroupViewer : public QWidget {
    Q_OBJECT
public:
    enum { NodeLevelRole = Qt::UserRole, NodeDataRole = Qt::UserRole + 1 };

    explicit TSkinGroupViewer(QWidget* parent = nullptr, TSkinImportSettings* importSettings = nullptr);
    ~TSkinGroupViewer() override;

    TSkinTreeView* TreeView = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    TSpeedBtnMenu* ShirtCmdBtn = nullptr;
    TSpeedBtnMenu* PantsCmdBtn = nullptr;
    // Runs while a skin is renamed in place; gives the pop-up menu back once the edit ends.
    TDelayTimer EnablePopupTimer;
    QMenu* ShirtMenu = nullptr;
    QMenu* PantsMenu = nullptr;
    QMenu* SkinMenu = nullptr;
    TFileDialogs* SkinDialogs = nullptr;
    TFileDialog* SkinOpenDialog = nullptr;
    TFileDialog* SkinSaveDialog = nullptr;
    orvik::TMDLObserver MDLObserver;

    // The import options question ("Import Options" or "Paste Options"); false on Cancel.
    // A modal dialog unless replaced.
    std::function<bool(const QString& caption, TSkinImportSettings& settings, bool& dontAsk)> AskOptions;
    // Edits the durations of the current skin group; false on Cancel.
    std::function<bool(const QString& caption, std::vector<std::string>& lines)> EditDurations;

    void BeginTreeUpdate();
    void EndTreeUpdate();
    void SelectCurrentSkin();
    void ImportSkin();
    void ExportSkin();
    void PasteSkin();
    // A drop of the selected node on target (none: below the last node).
    void DropOn(QTreeWidgetItem* target);
    QAction* MenuItem(int tag) const;
    int UpdateCount() const { return updateCount_; }

public slots:
    void Rebuild();
    void Refresh();
    void Reselect();
    void TreeViewChange();
    void TreeViewExpandedCollapsed();
    void TreeViewEdited(QTreeWidgetItem* item, int column);
    void SkinMenuPopup();
    void SkinMenuClick(QAction* item);
    void SpeedButton1Click();
    void ShirtCmdBtnCheckItem();
    void PantsCmdBtnCheckItem();
    void SkinDialogsLoad(const std::string& fileName);
    void SkinDialogsStore(const std::string& fileName);

private:
    bool editing() const;
    bool usable() const;
    static bool isSkin(const QTreeWidgetItem* item);
    orvik::TMDLBitmap* skinOf(const QTreeWidgetItem* item) const;
    int groupIndexOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* nodeOfCurrentSkin() const;
    void selectNode(QTreeWidgetItem* item);
    bool askOptions(const QString& caption);
    QMenu* colorMenu(const QString& name);

    int updateCount_ = 0;
    bool popupRemoved_ = false;
    TSkinImportSettings* importSettings_;
    TSkinImportSettings ownSettings_;
};

extern TSkinGroupViewer* SkinGroupViewer;

} // namespace mirel
