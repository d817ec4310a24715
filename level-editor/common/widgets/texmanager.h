#pragma once
// The texture manager: every texture the level's faces use, with its size and number of
// uses, and the replacement of one texture by another on every face.
#include <QDialog>

#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace plat {
class UserPrompts;
}

namespace vantor {

class TQPalette;
class TTextureList;
class TQuakeTextureViewer;

// One line of the texture overview: texture, size text, use count text.
struct TTextureUseRow {
    std::string texture;
    std::string size;
    std::string count;
};

// The level as the texture manager sees it.
class TTextureUseSource {
public:
    virtual ~TTextureUseSource() = default;
    // One row per texture used, the size "<n/a>".
    virtual void CountTextureUse(std::vector<TTextureUseRow>& rows) = 0;
    virtual void ReplaceTexture(const std::string& oldName, const std::string& newName) = 0;
};

class TfTextureManager : public QDialog {
    Q_OBJECT
public:
    TfTextureManager(TTextureUseSource& map, plat::UserPrompts& prompts, QWidget* parent = nullptr);

    // Gives the browser the game's palette and textures (neither owned) and fills the list.
    void SetTextures(const TQPalette* palette, const TTextureList* textures);
    void FillList();
    void lvTexturesChange(QTreeWidgetItem* item);
    void qtViewerDblClick();
    void lvTexturesColumnClick(int column);
    // Compares two lines for the sort state (column k from 1, negative: descending).
    int lvTexturesCompare(const TTextureUseRow& a, const TTextureUseRow& b) const;
    int SortState() const { return sort_; }
    std::vector<TTextureUseRow> Rows() const;

    TQuakeTextureViewer* qtViewer;
    QTreeWidget* lvTextures;
    QGroupBox* pnStats;
    QLabel* lbStats;
    QPushButton* cbOk;

private:
    void applySort();
    void fitColumns();
    void updateStats();

    TTextureUseSource& map_;
    plat::UserPrompts& prompts_;
    const TTextureList* textures_ = nullptr;
    bool filling_ = false;
    int sort_ = 0;
};

} // namespace vantor
