/*
 * Shows a level's texture usage in a three-column list (name, size, use count) beside a texture
 * browser, and replaces one texture by another on every face. SetTextures gives the browser its
 * palette and list, then calls FillList. FillList asks the TTextureUseSource for rows, adds sizes
 * from the texture list, reapplies the current sort and refreshes the statistics. The list widget
 * is itself the row store: Rows reads it back, and applySort rebuilds the list from that copy.
 * Choosing a row selects that texture in the browser, and double-clicking the browser offers to
 * put its texture in place of the row's.
 */
#include "level-editor/common/widgets/texmanager.h"

#include "level-editor/common/widgets/texviewer.h"

#include "level-editor/common/vcore/textures.h"

#include "platform/core/prompts.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace vantor {

namespace {

QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
std::string stext(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Parses the leading decimal digits of a use count, so "12 faces" counts 12; text that does not
// start with a number, or a value out of range, gives 0.
long long countOf(const std::string& s)
{
    long long v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The busy cursor for the lifetime of the guard.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Header captions without sort marks. applySort and fitColumns cut every caption at its first
// blank, so a caption here must contain no blank.
const char* const kCaptions[3] = {"texture", "size", "occurs"};

} // namespace

TfTextureManager::TfTextureManager(TTextureUseSource& map, plat::UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), map_(map), prompts_(prompts)
{
    setObjectName("TfTextureManager");
    setWindowTitle("texture manager");
    auto* outer = new QHBoxLayout(this);

    qtViewer = new TQuakeTextureViewer(this);
    qtViewer->setObjectName("qtViewer");
    qtViewer->SetTabVisible(false);
    qtViewer->setMinimumSize(300, 300);
    outer->addWidget(qtViewer, 1);

    auto* right = new QVBoxLayout;
    pnStats = new QGroupBox("map statistics", this);
    pnStats->setObjectName("pnStats");
    auto* statsLayout = new QVBoxLayout(pnStats);
    lbStats = new QLabel(pnStats);
    lbStats->setObjectName("lbStats");
    statsLayout->addWidget(lbStats);
    right->addWidget(pnStats);

    lvTextures = new QTreeWidget(this);
    lvTextures->setObjectName("lvTextures");
    lvTextures->setColumnCount(3);
    lvTextures->setHeaderLabels({kCaptions[0], kCaptions[1], kCaptions[2]});
    lvTextures->setRootIsDecorated(false);
    lvTextures->setSortingEnabled(false);
    lvTextures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTextures->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTextures->header()->setSectionsClickable(true);
    lvTextures->setMinimumWidth(260);
    right->addWidget(lvTextures, 1);

    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    right->addWidget(cbOk, 0, Qt::AlignRight);
    outer->addLayout(right);

    connect(cbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvTextures, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { lvTexturesChange(item); });
    connect(lvTextures->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { lvTexturesColumnClick(section + 1); });
    qtViewer->OnDblClick = [this](TQuakeTextureViewer*) { qtViewerDblClick(); };
    resize(640, 420);
}

// The browser is suspended while its palette and list change, so it paints nothing from the old
// list; Refresh lifts the suspension and shows the new list under the "all" tab.
void TfTextureManager::SetTextures(const TQPalette* palette, const TTextureList* textures)
{
    textures_ = textures;
    qtViewer->Suspend();
    qtViewer->SetPalette(palette);
    qtViewer->SetTextureList(textures);
    qtViewer->Refresh();
    FillList();
}

std::vector<TTextureUseRow> TfTextureManager::Rows() const
{
    std::vector<TTextureUseRow> rows;
    for (int i = 0; i < lvTextures->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvTextures->topLevelItem(i);
        rows.push_back({stext(item->text(0)), stext(item->text(1)), stext(item->text(2))});
    }
    return rows;
}

// filling_ stays set through the clear and the refill because both can move the current item, and
// lvTexturesChange would otherwise push each passing row's name into the browser.
void TfTextureManager::FillList()
{
    BusyCursor busy;
    filling_ = true;
    lvTextures->clear();
    std::vector<TTextureUseRow> rows;
    map_.CountTextureUse(rows);
    // Without a texture list, or with an empty one, the size column keeps the text the source
    // gave. A texture whose width or height stays negative after GetTextureSize keeps that text as
    // well.
    if (textures_ && textures_->TextureCount() > 0) {
        for (auto& row : rows) {
            int w = -1, h = -1;
            textures_->GetTextureSize(row.texture, w, h);
            if (w >= 0 && h >= 0)
                row.size = std::to_string(w) + "x" + std::to_string(h);
        }
    }
    for (const auto& row : rows)
        lvTextures->addTopLevelItem(new QTreeWidgetItem(QStringList{qtext(row.texture), qtext(row.size), qtext(row.count)}));
    // A non-zero sort_ survives refills, so the new rows come back in the order the user last
    // chose.
    if (sort_ != 0)
        applySort();
    fitColumns();
    filling_ = false;
    updateStats();
}

void TfTextureManager::fitColumns()
{
    // Every column, "occurs" and its sort mark included, shows whole: the list is never
    // narrower than its columns. The widths leave room for either sort mark on every caption,
    // so a sort moves no header from under the pointer.
    QTreeWidgetItem* header = lvTextures->headerItem();
    const int columns = lvTextures->columnCount();
    std::vector<QString> captions;
    std::vector<int> widths(std::size_t(columns), 0);
    for (int i = 0; i < columns; ++i)
        captions.push_back(header->text(i));
    // Each caption is measured bare, with " ^" and with " v", and the widest of the three is kept:
    // for "occurs" that is the widest of "occurs", "occurs ^" and "occurs v".
    for (const char* mark : {"", " ^", " v"}) {
        for (int i = 0; i < columns; ++i) {
            QString caption = captions[std::size_t(i)];
            if (const int blank = caption.indexOf(' '); blank >= 0)
                caption.truncate(blank);
            header->setText(i, caption + mark);
            lvTextures->resizeColumnToContents(i);
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], lvTextures->columnWidth(i));
        }
    }
    // The captions go back as they were, the current sort mark included, and the measured widths
    // are fixed.
    int total = 0;
    for (int i = 0; i < columns; ++i) {
        header->setText(i, captions[std::size_t(i)]);
        lvTextures->setColumnWidth(i, widths[std::size_t(i)]);
        total += widths[std::size_t(i)];
    }
    const int frame = 2 * lvTextures->frameWidth();
    const int bar = lvTextures->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lvTextures);
    // The minimum width is the column sum plus both frame edges, a scroll bar and 4 pixels of
    // slack, and never less than 260.
    lvTextures->setMinimumWidth(std::max(260, total + frame + bar + 4));
}

// "textures used" is the number of list rows and "faces" is the sum of the occurs column: rows
// with counts "3" and "5" give 2 textures and 8 faces.
void TfTextureManager::updateStats()
{
    long long faces = 0;
    int rows = lvTextures->topLevelItemCount();
    for (int i = 0; i < rows; ++i)
        faces += countOf(stext(lvTextures->topLevelItem(i)->text(2)));
    lbStats->setText(QStringLiteral("textures used: %1\nfaces: %2").arg(rows).arg(faces));
}

// Ignored during refills. SetCurrentPic searches only the textures the browser's current tab
// shows, and leaves the browser unchanged when the name is absent.
void TfTextureManager::lvTexturesChange(QTreeWidgetItem* item)
{
    if (filling_ || !item)
        return;
    qtViewer->SetCurrentPic(stext(item->text(0)));
}

// Needs a current row, a texture selected in the browser, a different name on each side and a yes
// to the prompt. FillList then rebuilds the list, because the replacement changes the counts.
void TfTextureManager::qtViewerDblClick()
{
    QTreeWidgetItem* item = lvTextures->currentItem();
    if (!item)
        return;
    const std::string oldName = stext(item->text(0));
    const std::string newName = qtViewer->CurrentPic();
    if (newName.empty() || oldName == newName)
        return;
    const std::string text = "Confirm: replace ALL occurences of \n texture \"" + oldName + "\"  with texture \"" +
                             newName + "\" ?";
    if (prompts_.ask("Confirm", text, plat::PromptButtons::YesNo, plat::PromptIcon::Question) !=
        plat::PromptAnswer::Yes)
        return;
    map_.ReplaceTexture(oldName, newName);
    FillList();
}

// Columns 1 and 2 compare as locale-aware text, so sizes sort as strings and not by area. Column 3
// parses both counts and reduces their difference to -1, 0 or 1, so a large difference is not cut
// down when returned as int. When sort_ is 0, every row compares equal.
int TfTextureManager::lvTexturesCompare(const TTextureUseRow& a, const TTextureUseRow& b) const
{
    int result = 0;
    switch (std::abs(sort_)) {
    case 1:
        result = QString::localeAwareCompare(qtext(a.texture), qtext(b.texture));
        break;
    case 2:
        result = QString::localeAwareCompare(qtext(a.size), qtext(b.size));
        break;
    case 3: {
        long long d = countOf(a.count) - countOf(b.count);
        result = d < 0 ? -1 : (d > 0 ? 1 : 0);
        break;
    }
    default:
        break;
    }
    return sort_ < 0 ? -result : result;
}

void TfTextureManager::lvTexturesColumnClick(int column)
{
    if (column < 1 || column > 3)
        return;
    // Clicking the sorted column flips its direction, and any other column sorts ascending: sort_
    // 2 becomes -2 on a click of column 2, then 3 on a click of column 3.
    sort_ = (sort_ == column || sort_ == -column) ? -sort_ : column;
    applySort();
}

void TfTextureManager::applySort()
{
    // Each caption loses its old mark (everything from its first blank), and the sorted column
    // gains " ^" for ascending or " v" for descending.
    QTreeWidgetItem* header = lvTextures->headerItem();
    for (int k = 1; k <= 3; ++k) {
        QString caption = header->text(k - 1);
        int blank = caption.indexOf(' ');
        if (blank >= 0)
            caption.truncate(blank);
        if (sort_ == k)
            caption += " ^";
        else if (sort_ == -k)
            caption += " v";
        header->setText(k - 1, caption);
    }
    // Rebuilding deletes every item, so the current row is remembered by texture name and selected
    // again in the new order.
    QString current = lvTextures->currentItem() ? lvTextures->currentItem()->text(0) : QString();
    std::vector<TTextureUseRow> rows = Rows();
    // A stable sort keeps rows that compare equal, such as rows with equal counts, in their
    // previous order.
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const TTextureUseRow& a, const TTextureUseRow& b) { return lvTexturesCompare(a, b) < 0; });
    // applySort also runs inside FillList with filling_ already set, so the earlier value is
    // restored here rather than cleared.
    const bool wasFilling = filling_;
    filling_ = true;
    lvTextures->clear();
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(QStringList{qtext(row.texture), qtext(row.size), qtext(row.count)});
        lvTextures->addTopLevelItem(item);
        if (!current.isEmpty() && item->text(0) == current)
            lvTextures->setCurrentItem(item);
    }
    filling_ = wasFilling;
}

} // namespace vantor
