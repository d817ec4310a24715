#pragma once
// The browser window: one library shown as a grid of pictures, one cell per entry.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>
#include <QWidget>

#include "texture-editor/gui/Settings.h"
#include "texture-editor/core/FlatGraphicUnit.h"
#include "texture-editor/core/LibFileUnit.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace dappen {

class TfEditorForm;
class TFormBrowser;

// A grid of equal cells with a vertical scroll bar, drawn by its owner cell by cell.
class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TDrawGrid(TFormBrowser* owner, QWidget* parent);
    int ColCount = 1, RowCount = 1;
    int DefaultColWidth = 64, DefaultRowHeight = 64;
    // The focused cell, or -1 for none.
    int Col = -1, Row = -1;
    QColor Color;
    void UpdateScroll();
    // Selects a cell; a cell without entry is refused. Returns whether it was taken.
    bool SelectCell(int col, int row);
    QRect CellRect(int col, int row) const;
    int ClientWidth() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TFormBrowser* owner_;
    QPoint pressPos_;
    bool dragArmed_ = false;
};

class TFormBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TFormBrowser(QWidget* parent = nullptr);
    ~TFormBrowser() override;

    std::unique_ptr<TLibFile> LibFile;
    std::unique_ptr<TMyList<TLibFileEntryInfo>> EntryInfos;
    std::unique_ptr<TMyList<TSubFlatGraphic>> Items;
    QList<TfEditorForm*> Editors;
    TMy256Palette* Palette = nullptr;
    std::string FileName, FileExt;
    bool HasFileName = false;
    QString SavedCaption;
    bool Modified = false;
    std::uint32_t EnabledActions = 0, DisabledActions = 0;
    TBrowserProperties Settings;
    int CaptionWidth = 0, CaptionHeight = 0;

    TDrawGrid* DrawGrid1;
    QStatusBar* StatusBar;
    QLabel *Count, *ModifiedPanel, *SelectInfo;
    QMenu *FileMenu, *EditEntryMenu, *BlankMenu, *PopupMenu1;
    QAction *FileSave, *FileSaveAs, *FileClose, *EditCut, *EditCopy, *EditPaste, *EditDelete, *EditViewDetailed,
        *EditNew, *EditLoad, *EditSaveAs, *EditImport, *EditRename;
    QAction *pu_EditCut, *pu_EditCopy, *pu_EditPaste, *pu_EditViewDetailed;
    QList<QMenu*> MergedMenus() const;

    void SetPalette(TMy256Palette* palette);
    void SetLibFile(std::unique_ptr<TLibFile> library);
    void SetFileName(const std::string& name);
    bool UpdateFromEditor(TfEditorForm* editor);
    bool RemoveEditor(TfEditorForm* editor);

    void SetActions(std::uint32_t wanted);
    void UpdateActions();
    void SetModified(bool flag);
    void LayoutGrid();
    void ReportStatus(const std::string& text);
    void FillListsFromWadFile();

    // The focused entry's index, or -1.
    int SelectedIndex() const;
    TLibFileEntryInfo* SelectedInfo() const;
    TSubFlatGraphic* SelectedItem() const;
    bool SelectIndex(int index);
    // The editor open on the entry at that place, or nullptr.
    TfEditorForm* EditorFor(int index) const;
    int IndexOfId(const std::string& id) const;

    void AddEntry(std::unique_ptr<TSubFlatGraphic> item, std::string id);
    void RenameGraphic(const std::string& oldId, const std::string& newId);
    // The entry at that place takes the item, whatever other entries share its id.
    void ReplaceGraphic(int index, std::unique_ptr<TSubFlatGraphic> item);

    void EditCopyClick();
    void EditPasteClick();
    void EditCutClick();
    void EditDeleteClick();
    void EditViewDetailedClick();
    void EditNewClick();
    void EditLoadClick();
    void EditSaveAsClick();
    void EditRenameClick();
    void FileSaveClick();
    void FileSaveAsClick();
    void SaveWorkspaceClick();
    // Dragging between browsers.
    bool AcceptsDropFrom(const TFormBrowser* source) const;
    void DropFrom(TFormBrowser& source);
    void FormActivate();
    // Closes the window (through its frame).
    void CloseWindow();
    // The close query: its editors close first, then the save question; false keeps the window.
    bool CloseQuery();
    // The frame has asked the close query already (it asks every library before closing any),
    // so the close that follows does not ask again.
    void SetCloseAnswered(bool answered) { closeAnswered_ = answered; }
    // Draws one cell into the painter.
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect);
    QRect FitRect(int width, int height, const QRect& rect) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    std::map<int, QList<QAction*>> actionBits_;
    void Bind(int bit, QAction* a) { actionBits_[bit] << a; }
    void EnableBit(int bit, bool on);
    bool restored_ = false; // the stored geometry is applied at the first show only
    bool closeAnswered_ = false;
};

// Paste helper shared with the editor: a new item from the clipboard, with the palette.
std::unique_ptr<TSubFlatGraphic> ItemFromClipboard(TMy256Palette* palette, const char* errorText);
bool ClipboardOffersItem();
// A new item of the same class holding a copy of `item`.
std::unique_ptr<TSubFlatGraphic> CopyItem(const TSubFlatGraphic& item);

} // namespace dappen
