#pragma once
// The earlier edition's texture browser: it opens the WAD2 archives it is given, merges their
// names (the first archive holding a name wins), shows one tab per archive besides "all" and
// "special", and answers the textured view's questions about a name.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QScrollBar;
class QTabBar;

namespace vantor {
class TQPalette;
}

namespace vantor1 {

class TQWadFile;
class TQuakeTextureViewer;

class TPicProperties {
public:
    explicit TPicProperties(TQuakeTextureViewer* owner) : owner_(owner) {}
    int Size() const { return size_; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Gapx() const { return gapx_; }
    int Gapy() const { return gapy_; }
    std::uint32_t SelectedColor() const { return selectedColor_; }  // red in the low byte
    void SetSize(int v) { changed(size_, v); }
    void SetLeft(int v) { changed(left_, v); }
    void SetTop(int v) { changed(top_, v); }
    void SetGapx(int v) { changed(gapx_, v); }
    void SetGapy(int v) { changed(gapy_, v); }
    void SetSelectedColor(std::uint32_t c);

private:
    void changed(int& field, int v);
    TQuakeTextureViewer* owner_;
    int size_ = 64, left_ = 4, top_ = 4, gapx_ = 2, gapy_ = 16;
    std::uint32_t selectedColor_ = 65535;
};

// A usable texture name of this edition: not empty, beginning with a digit or an ASCII letter,
// and neither "clip" nor "trigger".
bool IsNormalTexture(const std::string& name);

class TQuakeTextureViewer : public QWidget {
    Q_OBJECT
public:
    explicit TQuakeTextureViewer(QWidget* parent = nullptr);
    ~TQuakeTextureViewer() override;

    // Handed to every archive opened afterwards; not owned.
    void SetPalette(const vantor::TQPalette* palette) { palette_ = palette; }

    const std::vector<std::string>& WadFiles() const { return wadFiles_; }
    // Opens the archives anew. Missing files and files already listed get no tab; a damaged
    // archive gets none either and its message is kept in OpenErrors for the caller to show.
    void SetWadFiles(const std::vector<std::string>& files);
    const std::vector<std::string>& OpenErrors() const { return openErrors_; }
    const std::vector<std::unique_ptr<TQWadFile>>& Archives() const { return archives_; }
    // Every name with the index of its archive, sorted.
    const std::vector<std::pair<std::string, int>>& Names() const { return names_; }

    TPicProperties& PicProperties() { return props_; }
    int PicsAcross() const { return picsAcross_; }
    int PicsDown() const { return picsDown_; }
    int TopPic() const { return topPic_; }
    int CurrentSelection() const { return currentSelection_; }
    void SetCurrentSelection(int position);
    std::string CurrentPic() const;
    void SetCurrentPic(const std::string& name);
    std::string FirstNormalTexture() const;
    bool TabVisible() const;
    void SetTabVisible(bool visible);
    int TabIndex() const;
    void SetTabIndex(int index);
    QTabBar* Tabs() const { return tabs_; }
    QScrollBar* ScrollBar() const { return scroll_; }
    int ScrollBarWidth() const;

    void Suspend() { suspended_ = true; }
    void SelectAllTab() { SetTabIndex(0); }
    void Resume();
    bool Suspended() const { return suspended_; }

    // The archive that holds the selected texture (none when nothing is shown).
    const TQWadFile* CurrentArchive() const;
    const TQWadFile* ArchiveOf(const std::string& name) const;
    // Width, height and picture (display colour indices, rows top-down) of a name; -1 sizes
    // and no picture when no archive holds it.
    bool TextureInfo(const std::string& name, int& width, int& height,
                     const std::vector<std::uint8_t>** picture = nullptr) const;

    void Recalc();
    // Positions in the name list shown under the current tab.
    const std::vector<int>& Shown() const { return shown_; }
    int DisplayMode() const { return mode_; }
    std::string SingleCaption() const;
    int PositionAt(int x, int y) const;

    std::function<void(TQuakeTextureViewer*)> OnClick;
    std::function<void(TQuakeTextureViewer*)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    friend class TPicProperties;
    void filter(int tab);
    void placeScrollBar();
    void setScrollRange();
    int usableHeight() const;
    QImage pictureOf(int nameIndex) const;

    const vantor::TQPalette* palette_ = nullptr;
    QTabBar* tabs_;
    QScrollBar* scroll_;
    std::vector<std::string> wadFiles_;
    std::vector<std::unique_ptr<TQWadFile>> archives_;
    std::vector<std::pair<std::string, int>> names_;
    std::vector<int> shown_;
    std::vector<std::string> openErrors_;
    TPicProperties props_;
    int picsAcross_ = 1, picsDown_ = 0, topPic_ = 0, currentSelection_ = 0;
    int mode_ = 0;
    bool suspended_ = false;
    bool filtering_ = false;
};

} // namespace vantor1
