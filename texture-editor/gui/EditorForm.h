#pragma once
// The editor window: one item of a browser shown large, zoomed, optionally tiled, and
// changed by paste, load, resample and the placing dialogs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "texture-editor/gui/Settings.h"
#include "texture-editor/core/FlatGraphicUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;

namespace dappen {

class TFormBrowser;
class TfEditorForm;

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(TfEditorForm* owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    TfEditorForm* owner_;
};

class TfEditorForm : public QWidget {
    Q_OBJECT
public:
    // `browser` is the owner; nullptr for an editor of no browser.
    explicit TfEditorForm(TFormBrowser* browser, QWidget* parent = nullptr);
    ~TfEditorForm() override;

    std::unique_ptr<TSubFlatGraphic> MyGraphic;
    TMy256Palette* Palette = nullptr;
    std::string Id, LibName;
    // The browser entry this editor shows, by its place: ids need not be unique (a compiled
    // level may hold two textures of one name). The browser keeps it current.
    int EntryIndex = -1;
    bool Modified = false, ReadOnly = false;
    int Zoom = 1;
    std::uint32_t EnabledActions = 0, HiddenActions = 0;
    TEditorProperties Settings;
    QPointer<TFormBrowser> OwnerBrowser;

    QStatusBar* StatusBar;
    QLabel *MipWidth, *MipHeight, *ZoomLevel, *TypeModified;
    QScrollArea* ScrollBox1;
    TPaintBox* PaintBox;
    QMenu *FileMenu, *EditMenu, *CopyMenu, *ViewMenu, *ViewZoomRate, *ViewSubMips, *PopupMenu1;
    QAction *FileNewWad, *FileOpen, *FileSaveWorkspace, *FileSave, *FileSaveAsDisabled, *FileClose, *FileExit;
    QAction *CopyGraphic, *CopyBitmap, *EditPaste, *EditResample, *EditDelete, *EditUpdate, *EditSaveAs, *EditLoad,
        *EditImport, *EditProperties;
    QAction *ViewTiled, *ViewZoomIn, *ViewZoomOut, *ViewRefresh, *ViewProperties;
    QAction* ZoomItems[8];
    QAction *ViewOne, *ViewTwo, *ViewThree, *ViewFour;
    QAction *pu_CopyGraphic, *pu_CopyBitmap, *pu_EditPaste;
    QList<QMenu*> MergedMenus() const;

    void SetPalette(TMy256Palette* palette);
    void SetId(const std::string& id);
    void SetLibName(const std::string& name);
    TSubFlatGraphic& GetMyGraphic();
    void SetMyGraphic(std::unique_ptr<TSubFlatGraphic> item);
    void SetReadOnly(bool flag);
    void SetModified(bool flag);
    void SetZoom(int z);
    void SetActions(std::uint32_t wanted);
    void SetHidden(std::uint32_t wanted);
    void RefreshDisplay();
    void UpdatePasteAction();
    void ReportStatus(const std::string& text);
    void UpdateMainToolBar();
    void FormActivate();
    void CloseWindow();
    // Paints the view; `exposed` is the part to be painted (null: all of it).
    void Paint(QPainter& painter, const QRect& exposed = QRect());
    QSize DisplaySize() const;

    void CopyGraphicClick();
    void CopyBitmapClick();
    void EditPasteClick();
    void EditLoadClick();
    void EditSaveAsClick();
    void EditUpdateClick();
    void EditResampleClick();
    void ViewZoomInClick();
    void ViewZoomOutClick();
    void ViewTiledClick();
    void View_SelectSubMip_Click(QAction* item);
    void SaveWorkspaceClick();

    // Place a picture of the other kind; the item is taken when the result is true.
    bool PlaceFlat(std::unique_ptr<TSubFlatGraphic>& item);
    bool PlaceMip(std::unique_ptr<TSubFlatGraphic>& item);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void PlaceItem(std::unique_ptr<TSubFlatGraphic> item, bool& taken);
    bool restored_ = false; // the stored geometry is applied at the first show only
    std::map<int, QList<QAction*>> actionBits_;
    void Bind(int bit, QAction* a) { actionBits_[bit] << a; }
};

} // namespace dappen
