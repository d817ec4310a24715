#pragma once
// The texture browser: the current game's textures as a grid of thumbnails with their names,
// filtered by a tab strip ("all", "special", "recent"); the right button held over a texture
// shows it large, tiled over the panel.
#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QScrollBar;
class QTabBar;

namespace vantor {

class TQPalette;
class TTextureList;
class TQuakeTextureViewer;

// The layout numbers of the browser; each change makes the browser lay out and repaint.
class TPicProperties {
public:
    explicit TPicProperties(TQuakeTextureViewer* owner) : owner_(owner) {}
    int Size() const { return size_; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Gapx() const { return gapx_; }
    int Gapy() const { return gapy_; }
    // RGB with red in the low byte (65535: yellow).
    std::uint32_t SelectedColor() const { return selectedColor_; }
    void SetSize(int v);
    void SetLeft(int v);
    void SetTop(int v);
    void SetGapx(int v);
    void SetGapy(int v);
    void SetSelectedColor(std::uint32_t c);

private:
    void changed(int& field, int v);
    TQuakeTextureViewer* owner_;
    int size_ = 64;
    int left_ = 4;
    int top_ = 4;
    int gapx_ = 2;
    int gapy_ = 16;
    std::uint32_t selectedColor_ = 65535;
};

class TQuakeTextureViewer : public QWidget {
    Q_OBJECT
public:
    explicit TQuakeTextureViewer(QWidget* parent = nullptr);
    ~TQuakeTextureViewer() override;

    // Neither is owned; the owner sets them between Suspend and Refresh.
    void SetPalette(const TQPalette* palette) { palette_ = palette; }
    void SetTextureList(const TTextureList* list) { textures_ = list; }
    const TTextureList* TextureList() const { return textures_; }

    void Suspend() { suspended_ = true; }
    bool Suspended() const { return suspended_; }
    void Refresh();
    void SetLargeThumbs(bool large);
    bool LargeThumbs() const { return largeThumbs_; }
    void AddRecent();
    void Recalc();

    TPicProperties& PicProperties() { return props_; }
    int PicsAcross() const { return picsAcross_; }
    int PicsDown() const { return picsDown_; }
    int TopPic() const { return topPic_; }
    int CurrentSelection() const { return currentSelection_; }
    void SetCurrentSelection(int index);
    std::string CurrentPic() const;
    void SetCurrentPic(const std::string& name);
    bool TabVisible() const;
    void SetTabVisible(bool visible);
    int TabIndex() const;
    void SetTabIndex(int index);
    // 0 grid, 1 one texture large.
    int DisplayMode() const { return mode_; }

    // Texture list indexes shown under the current tab, in list order.
    const std::vector<int>& Shown() const { return shown_; }
    const std::vector<std::pair<std::string, int>>& Recent() const { return recent_; }
    int ScrollBarWidth() const;
    QScrollBar* ScrollBar() const { return scroll_; }
    QTabBar* Tabs() const { return tabs_; }
    int TabHeight() const { return 16; }
    // The caption of the large view: name, four blanks, width, " x ", height.
    std::string SingleCaption() const;
    // Shown position at a client point (no hit: -1).
    int PositionAt(int x, int y) const;

    std::function<void(TQuakeTextureViewer*)> OnClick;
    std::function<void(TQuakeTextureViewer*)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TPicProperties;
    void filter(int tab);
    void placeScrollBar();
    void setScrollRange();
    void scrolled(int value);
    int usableHeight() const;
    void paintGrid(QPainter& p);
    void paintSingle(QPainter& p);
    void drawTexture(QPainter& p, int index, const QRect& rect) const;
    void drawTiled(QPainter& p, int index, int width, int height) const;

    const TQPalette* palette_ = nullptr;
    const TTextureList* textures_ = nullptr;
    QTabBar* tabs_;
    QScrollBar* scroll_;
    std::uint8_t mode_ = 0;
    bool suspended_ = false;
    int picsAcross_ = 1;
    int picsDown_ = 0;
    int topPic_ = 0;
    int currentSelection_ = 0;
    TPicProperties props_;
    std::vector<int> shown_;
    std::vector<std::pair<std::string, int>> recent_;
    int drawnCount_ = 0;
    bool largeThumbs_ = true;
    bool filtering_ = false;
    QColor fontColor_;
};

} // namespace vantor
