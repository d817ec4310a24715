/*
 * Shows the textures of a set of opened WAD archives as a scrollable grid of thumbnails, with a
 * tab bar that picks which names are shown. SetWadFiles opens the archives and builds names_, a
 * sorted list of names paired with archive indices. filter turns the current tab into shown_, the
 * positions in names_ to display. Recalc and the scroll bar set the grid size and topPic_, the
 * first position drawn. paintEvent draws from shown_ and the archives' pixels, and the mouse
 * handlers turn a click point back into a position in shown_.
 */
#include "level-editor-mdi/gui/v1texviewer.h"

#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "level-editor-mdi/v1core/wadfile.h"
#include "level-editor/common/vcore/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>
#include <filesystem>

namespace vantor1 {

namespace {

const QColor fontColor(192, 192, 192);  // the button face colour

// Takes a colour packed with red in the low byte, then green, then blue, and ignores the top byte.
// For example, the default selected colour 65535 gives red 255, green 255, blue 0.
QColor fromWindows(std::uint32_t v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

constexpr int tabHeight = 16;

} // namespace

// The first character is read as unsigned, so a byte above 127 fails the range tests instead of
// being compared as a negative value.
bool IsNormalTexture(const std::string& name)
{
    if (name.empty())
        return false;
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        return false;
    return !plat::sameText(name, "clip") && !plat::sameText(name, "trigger");
}

// Only a real change calls Recalc, so setting the same value twice costs no relayout or repaint.
void TPicProperties::changed(int& field, int v)
{
    if (field == v)
        return;
    field = v;
    owner_->Recalc();
}

// The colour does not change the layout, so a repaint is enough and no Recalc is needed.
void TPicProperties::SetSelectedColor(std::uint32_t c)
{
    selectedColor_ = c;
    owner_->update();
}

TQuakeTextureViewer::TQuakeTextureViewer(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), scroll_(new QScrollBar(Qt::Vertical, this)), props_(this)
{
    setObjectName("TexView");
    // Set because paintEvent fills the whole rectangle black before drawing anything, so Qt need
    // not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont small = font();
    small.setPointSize(7);
    setFont(small);
    tabs_->setFont(small);
    tabs_->setObjectName("tabs");
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->addTab("all");
    tabs_->addTab("special");
    // While SetWadFiles rebuilds the tabs it sets filtering_. Adding or removing tabs then does
    // not run filter on half-built lists, and SetWadFiles calls filter(0) itself once it is done.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int t) {
        if (!filtering_)
            filter(t);
    });
    // Each scroll value is one row, so topPic_ becomes the first position of that row. For
    // example, value 3 with 4 pictures across gives topPic_ 12. While suspended, the value is
    // ignored and Resume puts the bar back to topPic_.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
        if (suspended_)
            return;
        topPic_ = v * picsAcross_;
        update();
    });
    resize(300, 200);
    Recalc();
}

TQuakeTextureViewer::~TQuakeTextureViewer() = default;

// Clears every list and tab past "all" and "special" before reopening. Tab 2 + a therefore always
// stands for archives_[a], which is the rule filter depends on.
void TQuakeTextureViewer::SetWadFiles(const std::vector<std::string>& files)
{
    filtering_ = true;
    while (tabs_->count() > 2)
        tabs_->removeTab(tabs_->count() - 1);
    filtering_ = false;
    archives_.clear();
    names_.clear();
    wadFiles_.clear();
    openErrors_.clear();
    for (const std::string& given : files) {
        // Paths keep their case; the same file named in another case is the same entry.
        const std::string path = plat::toSlashes(given);
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec))
            continue;
        // A path that differs from one already opened only in letter case is skipped, so the same
        // archive never gets two tabs.
        if (std::any_of(wadFiles_.begin(), wadFiles_.end(), [&](const std::string& f) { return plat::sameText(f, path); }))
            continue;
        std::unique_ptr<TQWadFile> archive;
        try {
            // A failing archive adds its message to openErrors_ and gets no entry in wadFiles_ or
            // archives_, so the indices of those two lists stay in step.
            archive = std::make_unique<TQWadFile>(path, palette_);
        } catch (const std::exception& e) {
            openErrors_.push_back(e.what());
            continue;
        }
        wadFiles_.push_back(path);
        archives_.push_back(std::move(archive));
        std::string tab = plat::extractFileName(path);
        // The last four characters are dropped as the extension, so "base.wad" becomes the tab
        // "base". A file name of four characters or fewer gives an empty tab title.
        tab = tab.size() > 4 ? tab.substr(0, tab.size() - 4) : std::string();
        filtering_ = true;
        tabs_->addTab(QString::fromStdString(tab));
        filtering_ = false;
    }
    // Archives are merged in the order given, and a name already present in any case is not added
    // again. A texture held by two archives is therefore tied to the first one.
    for (int a = 0; a < int(archives_.size()); ++a) {
        std::vector<std::string> names;
        archives_[a]->FillStrings(names);
        for (const std::string& n : names)
            if (std::none_of(names_.begin(), names_.end(), [&](const auto& e) { return plat::sameText(e.first, n); }))
                names_.emplace_back(n, a);
    }
    // The list is sorted without regard to case. Because duplicates were already removed, the
    // archive index stored with each name is unchanged.
    std::stable_sort(names_.begin(), names_.end(),
                     [](const auto& x, const auto& y) { return plat::compareText(x.first, y.first) < 0; });
    // The tab is reset with the signal guarded, so filter runs exactly once, on the line below,
    // even when the tab was already 0.
    if (tabs_->currentIndex() != 0) {
        filtering_ = true;
        tabs_->setCurrentIndex(0);
        filtering_ = false;
    }
    filter(0);
}

int TQuakeTextureViewer::ScrollBarWidth() const
{
    return scroll_->sizeHint().width();
}

bool TQuakeTextureViewer::TabVisible() const
{
    return !tabs_->isHidden();
}

void TQuakeTextureViewer::SetTabVisible(bool visible)
{
    tabs_->setVisible(visible);
    if (tabs_->currentIndex() != 0)
        tabs_->setCurrentIndex(0);
    placeScrollBar();
    Recalc();
}

int TQuakeTextureViewer::TabIndex() const
{
    return tabs_->currentIndex();
}

void TQuakeTextureViewer::SetTabIndex(int index)
{
    // setCurrentIndex emits no change signal for the index that is already current, so that case
    // calls filter directly to rebuild the list and reset the scroll position.
    if (index == tabs_->currentIndex())
        filter(index);
    else
        tabs_->setCurrentIndex(index);
}

int TQuakeTextureViewer::usableHeight() const
{
    return height() - (TabVisible() ? tabHeight : 0);
}

// Counts the whole thumbnails that fit left of the scroll bar. For example, width 300 with a
// 16-pixel bar leaves 284, and with left 4 and step 66 the tests 68, 134, 200 and 266 pass but 332
// fails, giving 4 across. With height 200 and the tab bar shown, (184 - 4) / 80 gives 2 down.
void TQuakeTextureViewer::Recalc()
{
    const int usable = width() - ScrollBarWidth();
    const int step = std::max(1, props_.Size() + props_.Gapx());
    int across = 0;
    while (props_.Left() + across * step + props_.Size() <= usable)
        ++across;
    picsAcross_ = std::max(1, across);
    picsDown_ = std::max(0, (usableHeight() - props_.Top()) / std::max(1, props_.Size() + props_.Gapy()));
    setScrollRange();
    update();
}

void TQuakeTextureViewer::setScrollRange()
{
    // Signals are blocked so a change of range that clamps the value does not reach the
    // valueChanged handler and move topPic_.
    const QSignalBlocker block(scroll_);
    // The upper end is the count of shown names divided by pictures across, minus one, and never
    // below zero. For example, 10 names with 4 across gives the range 0 to 1.
    scroll_->setRange(0, std::max(0, int(shown_.size()) / picsAcross_ - 1));
    scroll_->setSingleStep(1);
    scroll_->setPageStep(picsAcross_);
}

void TQuakeTextureViewer::placeScrollBar()
{
    // The tab bar always takes the bottom 16 pixels, even while hidden. The scroll bar sits 1
    // pixel in from the right and top and stops above the tab strip only when the tab bar is
    // visible.
    tabs_->setGeometry(0, height() - tabHeight, width(), tabHeight);
    scroll_->setGeometry(width() - ScrollBarWidth() - 1, 1, ScrollBarWidth(),
                         std::max(0, height() - (TabVisible() ? tabHeight : 0) - 2));
}

void TQuakeTextureViewer::resizeEvent(QResizeEvent*)
{
    placeScrollBar();
    Recalc();
}

void TQuakeTextureViewer::filter(int tab)
{
    shown_.clear();
    for (int i = 0; i < int(names_.size()); ++i) {
        // Tab 0 takes every name, tab 1 takes the names that are not normal textures, and tab 2 or
        // higher takes the names whose archive index is the tab number minus 2.
        const bool take = tab == 0 ? true : tab == 1 ? !IsNormalTexture(names_[i].first) : names_[i].second == tab - 2;
        if (take)
            shown_.push_back(i);
    }
    topPic_ = 0;
    currentSelection_ = 0;
    {
        const QSignalBlocker block(scroll_);
        scroll_->setValue(0);
    }
    setScrollRange();
    update();
}

// While suspended, SetCurrentPic moves topPic_ without touching the scroll bar and paintEvent
// draws only black. Resume brings the bar back to the row of topPic_ without firing its handler.
void TQuakeTextureViewer::Resume()
{
    suspended_ = false;
    const QSignalBlocker block(scroll_);
    scroll_->setValue(topPic_ / picsAcross_);
    update();
}

void TQuakeTextureViewer::SetCurrentSelection(int position)
{
    if (position == currentSelection_)
        return;
    currentSelection_ = position;
    update();
}

std::string TQuakeTextureViewer::CurrentPic() const
{
    if (currentSelection_ < 0 || currentSelection_ >= int(shown_.size()))
        return {};
    return names_[shown_[currentSelection_]].first;
}

void TQuakeTextureViewer::SetCurrentPic(const std::string& name)
{
    // Even the name already selected is looked up again, so the view scrolls back to it.
    for (int pos = 0; pos < int(shown_.size()); ++pos) {
        // Unlike the lookups elsewhere in this class, the name must match in exact case here.
        if (names_[shown_[pos]].first != name)
            continue;
        currentSelection_ = pos;
        // Scrolls so the selection is on the top row. For example, position 9 with 4 across makes
        // topPic_ 8.
        topPic_ = pos - pos % picsAcross_;
        if (!suspended_) {
            const QSignalBlocker block(scroll_);
            scroll_->setValue(topPic_ / picsAcross_);
            update();
        }
        return;
    }
}

// Works archive by archive, in the order opened, sorting only that archive's names. The result is
// the alphabetically first normal name of the first archive that has one, not the first one in
// names_.
std::string TQuakeTextureViewer::FirstNormalTexture() const
{
    for (const auto& archive : archives_) {
        std::vector<std::string> names;
        archive->FillStrings(names);
        std::sort(names.begin(), names.end(),
                  [](const std::string& x, const std::string& y) { return plat::compareText(x, y) < 0; });
        for (const std::string& n : names)
            if (IsNormalTexture(n))
                return n;
    }
    return {};
}

// Since names_ keeps each name only for the first archive holding it, the match here is found in
// any case and returns that first archive.
const TQWadFile* TQuakeTextureViewer::ArchiveOf(const std::string& name) const
{
    for (const auto& [n, a] : names_)
        if (plat::sameText(n, name))
            return archives_[a].get();
    return nullptr;
}

const TQWadFile* TQuakeTextureViewer::CurrentArchive() const
{
    const std::string name = CurrentPic();
    return name.empty() ? nullptr : ArchiveOf(name);
}

bool TQuakeTextureViewer::TextureInfo(const std::string& name, int& width, int& height,
                                      const std::vector<std::uint8_t>** picture) const
{
    // The outputs are reset first, so a failed lookup always leaves -1 sizes and a null picture.
    width = height = -1;
    if (picture)
        *picture = nullptr;
    const TQWadFile* archive = ArchiveOf(name);
    const int index = archive ? archive->IndexOf(name) : -1;
    if (index < 0)
        return false;
    width = archive->Width(index);
    height = archive->Height(index);
    if (picture)
        *picture = &archive->Picture(index);
    return true;
}

QImage TQuakeTextureViewer::pictureOf(int nameIndex) const
{
    int w = 0, h = 0;
    const std::vector<std::uint8_t>* pixels = nullptr;
    // The product is taken in 64 bits so that large sizes cannot overflow. A picture with fewer
    // bytes than width times height produces a null image, which the callers skip.
    if (!TextureInfo(names_[nameIndex].first, w, h, &pixels) || !pixels ||
        pixels->size() < std::uint64_t(w) * std::uint64_t(h))
        return {};
    QImage image(w, h, QImage::Format_Indexed8);
    // Without a palette, each index is shown as the grey of the same value, so the image is still
    // readable.
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) {
        if (palette_) {
            const vantor::TRGB c = palette_->DisplayColors()[i];
            table[i] = qRgb(c.r, c.g, c.b);
        } else {
            table[i] = qRgb(i, i, i);
        }
    }
    image.setColorTable(table);
    // Copied row by row because QImage pads each scan line to a multiple of 4 bytes, while the
    // source rows are packed at width w.
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels->data() + std::size_t(y) * std::size_t(w), w, image.scanLine(y));
    return image;
}

std::string TQuakeTextureViewer::SingleCaption() const
{
    const std::string name = CurrentPic();
    int w = -1, h = -1;
    // A name no archive holds is shown as "-1 x -1".
    TextureInfo(name, w, h);
    return name + "  " + std::to_string(w) + " x " + std::to_string(h);
}

void TQuakeTextureViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Nothing but black is drawn while suspended or when the current tab has no names.
    if (suspended_ || shown_.empty())
        return;
    p.setFont(font());
    // While the right button is down, the selected texture is tiled over the whole widget as a
    // brush, with its name and size drawn at the top left.
    if (mode_ == 1) {
        const QImage image = pictureOf(shown_[std::clamp(currentSelection_, 0, int(shown_.size()) - 1)]);
        if (!image.isNull())
            p.fillRect(rect(), QBrush(QPixmap::fromImage(image)));
        p.setPen(fontColor);
        p.drawText(QPoint(4, 4 + p.fontMetrics().ascent()), QString::fromStdString(SingleCaption()));
        return;
    }
    const int size = props_.Size();
    const int limitX = width() - ScrollBarWidth();
    int x = props_.Left(), y = props_.Top();
    for (int pos = topPic_; pos < int(shown_.size()); ++pos) {
        if (usableHeight() < y + size)
            break;
        const QImage image = pictureOf(shown_[pos]);
        if (!image.isNull()) {
            // Unscaled when it fits, else halved until it does.
            int w = image.width(), h = image.height();
            // Both sides are halved together, which keeps the aspect ratio. For example, 128 by
            // 256 at size 64 becomes 64 by 128 and then 32 by 64.
            while (w > size || h > size) {
                w = std::max(1, w / 2);
                h = std::max(1, h / 2);
            }
            p.drawImage(QRect(x, y, w, h), image);
        }
        p.setPen(pos == currentSelection_ ? fromWindows(props_.SelectedColor()) : fontColor);
        // The name is drawn just under the cell, in the gap that Gapy leaves between rows.
        p.drawText(QPoint(x, y + size + 2 + p.fontMetrics().ascent()),
                   QString::fromStdString(names_[shown_[pos]].first));
        x += size + props_.Gapx();
        // The next cell starts a new row as soon as it would reach into the scroll bar's strip.
        if (limitX < x + size) {
            x = props_.Left();
            y += size + props_.Gapy();
        }
    }
}

// Counts the grid steps that start left of the point. For example, x 75 with left 4 and step 66
// passes 4 and 70 but not 136, so column 1. A point in the gap after a cell therefore belongs to
// that cell.
int TQuakeTextureViewer::PositionAt(int x, int y) const
{
    const int stepX = std::max(1, props_.Size() + props_.Gapx());
    const int stepY = std::max(1, props_.Size() + props_.Gapy());
    int column = 0;
    while (props_.Left() + column * stepX < x)
        ++column;
    int row = 0;
    while (props_.Top() + row * stepY < y)
        ++row;
    // A point right of the last column or below the last row is taken as that column or row. A
    // point at or before the left or top margin gives -1.
    column = std::min(column - 1, picsAcross_ - 1);
    row = std::min(row - 1, picsDown_ - 1);
    if (column < 0 || row < 0)
        return -1;
    const int pos = row * picsAcross_ + column + topPic_;
    return pos < int(shown_.size()) ? pos : -1;
}

// Selection comes first, so the right-button preview and OnClick both see the picture under the
// pointer. OnClick runs on any left click, even one that hit no picture.
void TQuakeTextureViewer::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    const int pos = PositionAt(at.x(), at.y());
    if (pos >= 0)
        SetCurrentSelection(pos);
    if (e->button() == Qt::RightButton) {
        mode_ = 1;
        update();
    } else if (e->button() == Qt::LeftButton && OnClick) {
        OnClick(this);
    }
}

void TQuakeTextureViewer::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        mode_ = 0;
        update();
    }
}

void TQuakeTextureViewer::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends a double-click event in place of the second press, so the press handling runs again
    // here before OnDblClick.
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

} // namespace vantor1
