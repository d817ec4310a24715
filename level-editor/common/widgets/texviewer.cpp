/*
 * Draws a game's textures as a scrollable grid of named thumbnails on a black panel, with a
 * vertical scroll bar on the right and a tab strip at the bottom. The tab fills shown_, the list
 * of texture indexes on display. Recalc works out from TPicProperties how many thumbnails fit
 * across and down. setScrollRange turns the shown count into scroll rows, and topPic_ picks the
 * first position paintGrid draws. Suspend stops all reading and painting of the texture list until
 * Refresh rebuilds the tabs and filters again; holding the right button shows the selected texture
 * large and tiled.
 */
#include "level-editor/common/widgets/texviewer.h"

#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>

#include <algorithm>

namespace vantor {

namespace {

// Splits an RGB value with red in the low byte: 65535 gives red 255, green 255 and blue 0.
QColor colourOf(std::uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

QFont smallFont()
{
    QFont f("Small Fonts");
    f.setPixelSize(9);
    return f;
}

} // namespace

// ---- TPicProperties ----

void TPicProperties::changed(int& field, int v)
{
    // Only a real change lays the browser out again. Recalc must run before setScrollRange,
    // because the scroll range is counted in rows of picsAcross_.
    if (field == v)
        return;
    field = v;
    owner_->Recalc();
    owner_->setScrollRange();
}

// Size stays at least 1 and the gaps stay at least 0, so the divisor size plus vertical gap in
// Recalc is never zero.
void TPicProperties::SetSize(int v) { changed(size_, std::max(1, v)); }
void TPicProperties::SetLeft(int v) { changed(left_, v); }
void TPicProperties::SetTop(int v) { changed(top_, v); }
void TPicProperties::SetGapx(int v) { changed(gapx_, std::max(0, v)); }
void TPicProperties::SetGapy(int v) { changed(gapy_, std::max(0, v)); }

void TPicProperties::SetSelectedColor(std::uint32_t c)
{
    if (selectedColor_ == c)
        return;
    selectedColor_ = c;
    owner_->update();
}

// ---- TQuakeTextureViewer ----

TQuakeTextureViewer::TQuakeTextureViewer(QWidget* parent) : QWidget(parent), props_(this)
{
    // The text colour is taken from the button colour before the background turns black.
    QPalette pal = palette();
    fontColor_ = pal.color(QPalette::Button);
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(smallFont());

    tabs_ = new QTabBar(this);
    tabs_->setObjectName("tabs");
    tabs_->setFont(smallFont());
    // The strip keeps the ordinary colours, not the panel's black.
    QPalette tabColours = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
        tabColours.setColor(role, tabColours.color(role)); // set explicitly, so the panel's black is not inherited
    tabs_->setPalette(tabColours);
    tabs_->setAutoFillBackground(true);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    // Only two tabs exist at first; Refresh replaces them with three, "recent" included.
    tabs_->addTab("all");
    tabs_->addTab("special");
    // Tab changes made while Refresh rebuilds the strip are skipped, and Refresh filters once
    // itself. An index of -1 occurs while the strip is empty.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!filtering_ && index >= 0)
            filter(index);
    });

    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName("scroll");
    scroll_->setRange(0, 0);
    connect(scroll_, &QScrollBar::valueChanged, this, &TQuakeTextureViewer::scrolled);

    // Gives Recalc a size before the first layout. SetLargeThumbs(true) matches the TPicProperties
    // defaults, so it changes no number and only records the mode.
    resize(300, 200);
    Recalc();
    SetLargeThumbs(true);
}

TQuakeTextureViewer::~TQuakeTextureViewer() = default;

int TQuakeTextureViewer::ScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_); }

bool TQuakeTextureViewer::TabVisible() const { return !tabs_->isHidden(); }

// While the tab strip is visible, its 16 pixels are not part of the grid.
int TQuakeTextureViewer::usableHeight() const { return height() - (TabVisible() ? TabHeight() : 0); }

int TQuakeTextureViewer::TabIndex() const { return tabs_->currentIndex(); }

void TQuakeTextureViewer::SetTabIndex(int index)
{
    if (index >= 0 && index < tabs_->count())
        tabs_->setCurrentIndex(index);
}

void TQuakeTextureViewer::Recalc()
{
    // Counts the columns whose whole thumbnail fits left of the scroll bar. With a usable width of
    // 284, left 4, size 64 and gap 2, columns start at 4, 70, 136 and 202; a fifth would end at
    // 332, so picsAcross_ is 4, and at least 1 is kept even when nothing fits. Rows are whole
    // steps of size plus vertical gap below the top margin: a usable height of 200 with top 4 and
    // step 80 gives 2.
    const int usable = width() - ScrollBarWidth();
    const int step = props_.Size() + props_.Gapx();
    int across = 0;
    while (props_.Left() + across * step + props_.Size() <= usable)
        ++across;
    picsAcross_ = std::max(1, across);
    picsDown_ = std::max(0, (usableHeight() - props_.Top()) / (props_.Size() + props_.Gapy()));
    update();
}

void TQuakeTextureViewer::placeScrollBar()
{
    // The bar sits 1 pixel in from the right and top edges and stops short of the tab strip when
    // the strip is shown. The strip always gets the bottom 16 pixels, whether it is hidden or not.
    const int border = 0;
    const int w = ScrollBarWidth();
    scroll_->setGeometry(width() - w - border - 1, border + 1, w,
                         std::max(0, height() - 2 * border - (TabVisible() ? TabHeight() : 0) - 2));
    tabs_->setGeometry(0, height() - TabHeight(), width(), TabHeight());
}

void TQuakeTextureViewer::setScrollRange()
{
    // Every row, a last partial one included, can be scrolled to the top.
    const int count = static_cast<int>(shown_.size());
    // Rows round up: 10 shown at 4 across make 3 rows, a scroll range of 0 to 2, one value per
    // row.
    const int rows = (count + picsAcross_ - 1) / picsAcross_;
    scroll_->setRange(0, std::max(0, rows - 1));
    scroll_->setSingleStep(1);
    scroll_->setPageStep(picsAcross_);
}

void TQuakeTextureViewer::resizeEvent(QResizeEvent*)
{
    // The bar is placed first, then Recalc uses the new size, then the range uses the new
    // picsAcross_.
    placeScrollBar();
    Recalc();
    setScrollRange();
}

void TQuakeTextureViewer::scrolled(int value)
{
    // Scroll value v puts row v at the top: with 4 across, value 2 starts at shown position 8.
    if (suspended_)
        return;
    topPic_ = value * picsAcross_;
    update();
}

void TQuakeTextureViewer::filter(int tab)
{
    // Tab 0 takes every texture, tab 1 those TTextureList::IsNormalTexture rejects, and tab 2
    // those named in recent_. Without a list, or while suspended, nothing is shown.
    shown_.clear();
    if (textures_ && !suspended_) {
        for (int i = 0; i < textures_->TextureCount(); ++i) {
            const std::string& name = textures_->Texture(i)->name;
            bool take = tab == 0;
            if (tab == 1)
                take = !TTextureList::IsNormalTexture(name);
            else if (tab == 2)
                take = std::any_of(recent_.begin(), recent_.end(), [&](const auto& r) { return r.first == name; });
            if (take)
                shown_.push_back(i);
        }
    }
    // Every filter starts at the top with the first shown position selected. Scroll signals are
    // blocked so that scrolled does not recompute topPic_ meanwhile.
    topPic_ = 0;
    currentSelection_ = 0;
    scroll_->blockSignals(true);
    setScrollRange();
    scroll_->setValue(0);
    scroll_->blockSignals(false);
    update();
}

void TQuakeTextureViewer::Refresh()
{
    // filtering_ makes the tab changes caused by removing and adding tabs skip filter. Filter then
    // runs once for tab 0, after the suspension is lifted, because a suspended filter shows
    // nothing. The recent list starts empty for each new texture list.
    filtering_ = true;
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    tabs_->addTab("all");
    tabs_->addTab("special");
    tabs_->addTab("recent");
    tabs_->setCurrentIndex(0);
    filtering_ = false;
    recent_.clear();
    suspended_ = false;
    filter(0);
    scroll_->setValue(topPic_ / picsAcross_);
    update();
}

// Each property change lays out at once, so each branch causes two layouts.
void TQuakeTextureViewer::SetLargeThumbs(bool large)
{
    largeThumbs_ = large;
    if (large) {
        props_.SetSize(64);
        props_.SetGapx(2);
    } else {
        props_.SetSize(32);
        props_.SetGapx(12);
    }
}

// Counts one more use of the current texture, and a new name joins with count 1. When more than 32
// entries exist, the least-used one is dropped first; min_element returns the first minimum, so
// among equals the earliest added goes. The list therefore holds at most 33 entries.
void TQuakeTextureViewer::AddRecent()
{
    const std::string name = CurrentPic();
    if (name.empty())
        return;
    auto it = std::find_if(recent_.begin(), recent_.end(), [&](const auto& r) { return r.first == name; });
    if (it != recent_.end()) {
        ++it->second;
        return;
    }
    if (recent_.size() > 32) {
        auto least = std::min_element(recent_.begin(), recent_.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
        recent_.erase(least);
    }
    recent_.emplace_back(name, 1);
}

void TQuakeTextureViewer::SetCurrentSelection(int index)
{
    // The index is a position in shown_, not a texture list index, and is not range-checked here;
    // CurrentPic and the painting code check it.
    if (index == currentSelection_)
        return;
    currentSelection_ = index;
    update();
}

std::string TQuakeTextureViewer::CurrentPic() const
{
    // Empty when there is no list or the selection lies outside shown_, which covers an empty tab
    // too.
    if (!textures_ || currentSelection_ < 0 || currentSelection_ >= static_cast<int>(shown_.size()))
        return {};
    return textures_->Texture(shown_[static_cast<std::size_t>(currentSelection_)])->name;
}

void TQuakeTextureViewer::SetCurrentPic(const std::string& name)
{
    // Only textures under the current tab are searched, and an absent name changes nothing. A
    // match at position 9 with 4 across makes topPic_ 8, the start of its row, and the scroll
    // value 2; while suspended only the numbers change.
    if (name == CurrentPic() || !textures_)
        return;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (textures_->Texture(shown_[i])->name != name)
            continue;
        currentSelection_ = static_cast<int>(i);
        topPic_ = currentSelection_ - currentSelection_ % picsAcross_;
        if (!suspended_) {
            scroll_->setValue(topPic_ / picsAcross_);
            update();
        }
        return;
    }
}

void TQuakeTextureViewer::SetTabVisible(bool visible)
{
    // Going back to tab 0 runs filter through the tab signal when the index really changes. The
    // grid height changes by the strip's 16 pixels, so the bar and Recalc follow.
    tabs_->setVisible(visible);
    if (tabs_->currentIndex() != 0)
        tabs_->setCurrentIndex(0);
    placeScrollBar();
    Recalc();
    update();
}

std::string TQuakeTextureViewer::SingleCaption() const
{
    const std::string name = CurrentPic();
    if (name.empty())
        return {};
    // For a 64-by-32 texture named "wall", the caption reads "wall    64 x 32".
    const TTexture* t = textures_->FindTexture(name);
    if (!t)
        return {};
    return name + "    " + std::to_string(t->width) + " x " + std::to_string(t->height);
}

int TQuakeTextureViewer::PositionAt(int x, int y) const
{
    auto steps = [](int from, int step, int v) {
        // Steps from `from` needed to reach or pass v.
        if (v <= from || step <= 0)
            return 0;
        return (v - from + step - 1) / step;
    };
    // With left 4 and a step of 66, x from 5 to 70 gives column 0 and x from 71 to 136 gives
    // column 1, so the gap right of a thumbnail counts as its own. Points past the last column or
    // row clamp to it, and when picsDown_ is 0 nothing is hit.
    int col = std::min(steps(props_.Left(), props_.Size() + props_.Gapx(), x) - 1, picsAcross_ - 1);
    int row = std::min(steps(props_.Top(), props_.Size() + props_.Gapy(), y) - 1, picsDown_ - 1);
    // The margin left of the first column and above the first row belongs to no texture.
    if (col < 0 || row < 0)
        return -1;
    // Positions count from topPic_: the first cell of a grid scrolled to value 2 at 4 across
    // returns 8. A cell past the end of shown_ is no hit.
    int pos = row * picsAcross_ + col + topPic_;
    return pos < static_cast<int>(shown_.size()) ? pos : -1;
}

void TQuakeTextureViewer::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Both buttons select before the right button switches to the large view, so that view shows
    // the texture under the pointer.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        int pos = PositionAt(p.x(), p.y());
        if (pos >= 0)
            SetCurrentSelection(pos);
    }
    if (event->button() == Qt::RightButton) {
        mode_ = 1;
        update();
    }
    // OnClick runs after the selection, so the handler sees the new CurrentPic.
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick(this);
}

void TQuakeTextureViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        mode_ = 0;
        update();
    }
}

void TQuakeTextureViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Repeats the press handling so the second click also selects, then tells OnDblClick; the
    // texture manager reads CurrentPic there.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TQuakeTextureViewer::drawTexture(QPainter& p, int index, const QRect& rect) const
{
    const TTexture* t = textures_ ? textures_->Texture(index) : nullptr;
    // A texture whose pixel count differs from width times height is skipped. The product is taken
    // in 64 bits so large sizes cannot overflow int.
    if (!t || t->width < 1 || t->height < 1 ||
        t->pixels.size() != static_cast<std::size_t>(static_cast<std::int64_t>(t->width) * t->height))
        return;
    TDIBSection section(palette_ ? &palette_->DisplayColors() : nullptr, t->width, t->height);
    std::copy(t->pixels.begin(), t->pixels.end(), section.FirstRow());
    int w = 0, h = 0;
    // The palette's display colours are used when a palette is set. A texture whose fitted size
    // equals its own is copied unscaled; any other is stretched to the fitted size at the cell's
    // top-left corner.
    TTexture::FitSize(t->width, t->height, rect.width(), rect.height(), w, h);
    if (w == t->width && h == t->height)
        section.Blt(p, rect.left(), rect.top());
    else
        section.Stretch(p, QRect(rect.left(), rect.top(), w, h));
}

void TQuakeTextureViewer::drawTiled(QPainter& p, int index, int width, int height) const
{
    const TTexture* t = textures_ ? textures_->Texture(index) : nullptr;
    if (!t || t->width < 1 || t->height < 1 ||
        t->pixels.size() != static_cast<std::size_t>(static_cast<std::int64_t>(t->width) * t->height))
        return;
    TDIBSection section(palette_ ? &palette_->DisplayColors() : nullptr, t->width, t->height);
    std::copy(t->pixels.begin(), t->pixels.end(), section.FirstRow());
    // Tiles start at the origin and repeat while a tile's corner lies within the given size, so
    // partial tiles also cover the right and bottom edges.
    for (int y = 0; y <= height; y += t->height)
        for (int x = 0; x <= width; x += t->width)
            section.Blt(p, x, y);
}

void TQuakeTextureViewer::paintGrid(QPainter& p)
{
    drawnCount_ = 0;
    if (shown_.empty() || !textures_)
        return;
    const int size = props_.Size();
    const int right = width() - ScrollBarWidth();
    const int bottom = usableHeight();
    int x = props_.Left();
    int y = props_.Top();
    const QColor selected = colourOf(props_.SelectedColor());
    // Follows Recalc's layout: drawing stops at the first row whose thumbnails would reach below
    // the usable height, and wraps when the next thumbnail would cross into the scroll bar.
    // drawnCount_ counts the thumbnails drawn.
    for (int pos = std::max(0, topPic_); pos < static_cast<int>(shown_.size()); ++pos) {
        if (bottom < y + size)
            break;
        const int index = shown_[static_cast<std::size_t>(pos)];
        drawTexture(p, index, QRect(x, y, size, size));
        // The selected texture's name uses the selected colour; the other names use the button
        // colour taken at construction.
        p.setPen(pos == currentSelection_ ? selected : fontColor_);
        // A long name is cut at the next cell rather than written over its neighbour's.
        const QRect label(x, y + size + 2, size + props_.Gapx(), std::max(1, props_.Gapy() - 2));
        p.save();
        p.setClipRect(label);
        p.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, qtext(textures_->Texture(index)->name));
        p.restore();
        ++drawnCount_;
        x += size + props_.Gapx();
        if (right < x + size) {
            x = props_.Left();
            y += size + props_.Gapy();
        }
    }
}

void TQuakeTextureViewer::paintSingle(QPainter& p)
{
    if (currentSelection_ < 0 || currentSelection_ >= static_cast<int>(shown_.size()))
        return;
    // An empty or out-of-range selection leaves the panel black; otherwise the texture tiles the
    // whole widget with its caption at the top-left.
    drawTiled(p, shown_[static_cast<std::size_t>(currentSelection_)], width(), height());
    p.setPen(fontColor_);
    p.drawText(QRect(4, 4, std::max(1, width() - 8), 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               qtext(SingleCaption()));
}

void TQuakeTextureViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (suspended_) {
        // The texture list may be changing: nothing of it is touched.
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The panel is painted into an offscreen image, which is then copied in one step.
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(Qt::black);
    {
        QPainter p(&buffer);
        p.setFont(font());
        if (mode_ == 0)
            paintGrid(p);
        else
            paintSingle(p);
    }
    painter.drawImage(0, 0, buffer);
}

} // namespace vantor
