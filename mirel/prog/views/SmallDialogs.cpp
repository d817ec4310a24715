/*
 * Builds the editor's small dialogs and the number formatting they share. The performance form
 * lays out placeholder labels, and each ShowFigures call fills only the groups whose figures are
 * present. The memory dialog reads allocator and process figures once, when it is built, and shows
 * them in kilobytes. The About box draws a rotated title behind its texts and opens link targets
 * read from about.ini through an event filter on the labels. The plug-in dialog only lists the
 * names of chosen files, and the rendered-skin dialog turns its radio buttons and the way it
 * closed into a destination.
 */
#include "mirel/prog/views/SmallDialogs.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <malloc.h>
#include <stdexcept>

#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/Filedlgs.h"
#include "mirel/prog/ui/qt/LblEffct.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"

namespace mirel {

namespace {

// Rounds to the nearest integer, with ties going to the even neighbour: 2.5 gives 2, 3.5 gives 4,
// 2.6 gives 3, and -0.5 gives 0 (its floor of -1 is odd, so it steps up).
double RoundHalfEven(double x)
{
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0))
        return f + 1;
    return f;
}

// Prints up to 15 significant digits in %g form, so 12.5 prints as 12.5 and 40.0 prints as 40.
QString FloatText(double v) { return QString::number(v, 'g', 15); }

// Makes a named value label, bold when asked; the caller places it in its layout.
QLabel* Value(QWidget* parent, const char* name, const QString& text, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Shows a count with its share of the total, rounded half to even: 1234 of 10000 shows as "1,234
// (12%)", and 125 of 1000 (12.5%) shows as "125 (12%)". Callers only pass a nonzero total.
QString Percent(std::int64_t part, std::int64_t total)
{
    return QString("%1 (%2%)").arg(GroupedNumber(part)).arg(qint64(RoundHalfEven(100.0 * double(part) / double(total))));
}

} // namespace

// ---- performance

TPerformanceForm::TPerformanceForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("PerformanceForm");
    setWindowTitle("Rendering Performance");
    setWindowFlag(Qt::Tool);
    // Grid rows: 0 is the frame rate, 1 the headers, 2 to 6 the stages, 7 to 11 the cycle counters
    // and 12 the OK button. The frame name shares row 2, in the Name column.
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Framerate", this), 0, 0);
    FrameRateLbl = Value(this, "FrameRateLbl", "? fps", true);
    QFont big = FrameRateLbl->font();
    big.setPointSize(big.pointSize() + 6);
    FrameRateLbl->setFont(big);
    // Grey marks a rate not yet measured; FrameRateColor reads the colour back from this style
    // sheet.
    FrameRateLbl->setStyleSheet("color: grey;");
    g->addWidget(FrameRateLbl, 0, 1, 1, 2);
    g->addWidget(new QLabel("<b>Stage</b>", this), 1, 0);
    g->addWidget(new QLabel("<b>MS / Frame</b>", this), 1, 1);
    g->addWidget(new QLabel("<b>Name</b>", this), 1, 2);
    NameLbl = Value(this, "NameLbl", "", false);
    g->addWidget(NameLbl, 2, 2);
    const char* stages[] = {"FrameChange", "SurfacePaint", "FramePainting", "TrianglePainting",
                            "ScanConverting+TextureMapping"};
    QLabel** stageLbls[] = {&FrameChangeLbl, &SurfacePaintLbl, &FramePaintingLbl, &TrianglePaintingLbl,
                            &ScanConvertingTextureMappingLbl};
    const char* stageNames[] = {"FrameChangeLbl", "SurfacePaintLbl", "FramePaintingLbl", "TrianglePaintingLbl",
                                "ScanConvertingTextureMappingLbl"};
    // The parallel arrays pair each stage caption with the member it fills and that label's object
    // name, by index. "? (?)" stays until a positive time arrives. The first figure is then the
    // stage's own time, and the bracketed one is what is left of it after its inner stage.
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(stages[i], this), 2 + i, 0);
        *stageLbls[i] = Value(this, stageNames[i], "? (?)", true);
        g->addWidget(*stageLbls[i], 2 + i, 1);
    }
    const char* cycles[] = {"Overhead Cycles", "ScanConvert Cycles", "TextureMap Cyles", "ScanlineFill Cycles",
                            "Total Cycles"};
    QLabel** cycleLbls[] = {&PerformanceCounter0Lbl, &PerformanceCounter1Lbl, &PerformanceCounter2Lbl,
                            &PerformanceCounter3Lbl, &TotalCyclesLbl};
    const char* cycleNames[] = {"PerformanceCounter0Lbl", "PerformanceCounter1Lbl", "PerformanceCounter2Lbl",
                                "PerformanceCounter3Lbl", "TotalCyclesLbl"};
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(cycles[i], this), 7 + i, 0);
        *cycleLbls[i] = Value(this, cycleNames[i], "?", false);
        g->addWidget(*cycleLbls[i], 7 + i, 1);
    }
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    g->addWidget(OKBtn, 12, 1);
}

void TPerformanceForm::ShowFigures(const TPerformanceInfo& p)
{
    // Each group is refreshed only when its leading figure is positive (nonzero for cycles), so a
    // pane that measured nothing leaves the earlier texts. For example, FrameChangeTime 40 and
    // SurfacePaintTime 30 give "40 (10) " and 25.00 fps, green because 40 is at most 100; a time
    // of 120 would give 8.33 fps in maroon.
    const double a = p.FrameChangeTime;
    if (a > 0) {
        FrameChangeLbl->setText(FloatText(a) + " (" + FloatText(a - p.SurfacePaintTime) + ") ");
        SurfacePaintLbl->setText(FloatText(p.SurfacePaintTime) + " (" +
                                 FloatText(p.SurfacePaintTime - p.FramePaintingTime) + ") ");
        FrameRateLbl->setText(QString::number(1000.0 / a, 'f', 2) + " fps");
        FrameRateLbl->setStyleSheet(a <= 100 ? "color: #008000;" : "color: #800000;");
    }
    const double b = p.FramePaintingTime;
    if (b > 0) {
        NameLbl->setText(QString::fromStdString(p.FrameName));
        FramePaintingLbl->setText(FloatText(b) + " (" + FloatText(b - p.TrianglePaintingTime) + ") ");
        // Scan conversion and texture mapping share one row, showing their sum and then both
        // parts: 3 and 5 give "8 (3+5) ".
        const double sctm = p.ScanConvertingTime + p.TextureMappingTime;
        TrianglePaintingLbl->setText(FloatText(p.TrianglePaintingTime) + " (" +
                                     FloatText(p.TrianglePaintingTime - sctm) + ") ");
        ScanConvertingTextureMappingLbl->setText(FloatText(sctm) + " (" + FloatText(p.ScanConvertingTime) + "+" +
                                                 FloatText(p.TextureMappingTime) + ") ");
    }
    const std::int64_t t = p.TotalCycles;
    if (t != 0) {
        TotalCyclesLbl->setText(GroupedNumber(t) + " (100%)");
        // Overhead is what the three counted phases leave of the total: 1000 cycles with 200, 300
        // and 100 counted gives 400, shown as "400 (40%)".
        PerformanceCounter0Lbl->setText(
            Percent(t - p.ScanConvertCycles - p.TextureMapCycles - p.ScanlineFillCycles, t));
        PerformanceCounter1Lbl->setText(Percent(p.ScanConvertCycles, t));
        PerformanceCounter2Lbl->setText(Percent(p.TextureMapCycles, t));
        PerformanceCounter3Lbl->setText(Percent(p.ScanlineFillCycles, t));
    }
}

QColor TPerformanceForm::FrameRateColor() const
{
    // Derived from the style sheet text that ShowFigures set, so the colour stays grey until a
    // frame time has been shown.
    const QString s = FrameRateLbl->styleSheet();
    if (s.contains("#008000"))
        return QColor(0, 128, 0);
    if (s.contains("#800000"))
        return QColor(128, 0, 0);
    return QColor(Qt::gray);
}

// ---- memory

QString GroupedNumber(std::int64_t value)
{
    // Commas go in every three digits from the right of the magnitude, and the sign is added
    // afterwards. So 1234567 gives "1,234,567", -1234 gives "-1,234", and 999 is unchanged.
    QString digits = QString::number(value < 0 ? -value : value);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, ',');
    return value < 0 ? "-" + digits : digits;
}

QString KbText(std::uint64_t bytes)
{
    // The remainder decides the rounding, with ties going to even. 1536 bytes has quotient 1 (odd)
    // and remainder 512, so it shows 2 Kb. 2560 has quotient 2 (even) and remainder 512, so it
    // stays 2 Kb. 1537 rounds up to 2 Kb.
    std::uint64_t q = bytes / 1024;
    const std::uint64_t r = bytes % 1024;
    if (r > 512 || (r == 512 && (q & 1)))
        ++q;
    return QString::number(qulonglong(q)) + " Kb";
}

TMemoryFigures ReadMemoryFigures()
{
    TMemoryFigures f;
    const struct mallinfo2 mi = mallinfo2();
    // Allocated counts heap blocks in use plus mmapped blocks; each derived figure below clamps
    // its subtraction at zero instead of letting the unsigned value wrap.
    f.TotalAllocated = mi.uordblks + mi.hblkhd;
    f.TotalFree = mi.fordblks;
    f.FreeSmall = mi.fsmblks;
    f.FreeBig = mi.fordblks >= mi.fsmblks ? mi.fordblks - mi.fsmblks : 0;
    f.Unused = mi.keepcost;
    f.Overhead = mi.arena >= mi.uordblks + mi.fordblks ? mi.arena - mi.uordblks - mi.fordblks : 0;
    // Lines such as "VmSize:   123456 kB" have their whitespace collapsed and are split, and the
    // second field is in kilobytes. If the file cannot be opened, both figures stay 0 and so does
    // TotalUncommitted.
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            const std::uint64_t kb = parts[1].toULongLong();
            if (parts[0] == "VmSize:")
                f.TotalAddrSpace = kb * 1024;
            else if (parts[0] == "VmRSS:")
                f.TotalCommitted = kb * 1024;
        }
    }
    f.TotalUncommitted = f.TotalAddrSpace >= f.TotalCommitted ? f.TotalAddrSpace - f.TotalCommitted : 0;
    return f;
}

TMemUsageDialog::TMemUsageDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName("MemUsageDialog");
    setWindowTitle("Memory Usage");
    auto* g = new QGridLayout(this);
    const char* rows[] = {"Total Addr Space", "Total Uncommitted", "Total Committed", "Total Allocated",
                          "Total Free", "Free Small", "Free Big", "Unused", "Overhead"};
    const char* names[] = {"TotalAddrSpaceLbl", "TotalUncommittedLbl", "TotalCommittedLbl",
                           "TotalAllocatedLbl", "TotalFreeLbl", "FreeSmallLbl",
                           "FreeBigLbl", "UnusedLbl", "OverheadLbl"};
    QLabel** lbls[] = {&TotalAddrSpaceLbl, &TotalUncommittedLbl, &TotalCommittedLbl, &TotalAllocatedLbl,
                       &TotalFreeLbl, &FreeSmallLbl, &FreeBigLbl, &UnusedLbl, &OverheadLbl};
    int r = 0;
    // Separator rows go before Total Allocated and Free Small, so the grid row r runs ahead of i.
    // The nine figures land on rows 0–2, 4–5 and 7–10, and Close goes on row 11.
    for (int i = 0; i < 9; ++i) {
        if (i == 3 || i == 5)
            g->addWidget(new QLabel("------------- +", this), r++, 1, Qt::AlignRight);
        g->addWidget(new QLabel(rows[i], this), r, 0);
        *lbls[i] = Value(this, names[i], "", false);
        (*lbls[i])->setAlignment(Qt::AlignRight);
        g->addWidget(*lbls[i], r++, 1);
    }
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    g->addWidget(CloseBtn, r, 1);
    // Figures are read once here, so the dialog shows that moment's values for as long as it is
    // open.
    ShowFigures(ReadMemoryFigures());
}

void TMemUsageDialog::ShowFigures(const TMemoryFigures& f)
{
    TotalAddrSpaceLbl->setText(KbText(f.TotalAddrSpace));
    TotalUncommittedLbl->setText(KbText(f.TotalUncommitted));
    TotalCommittedLbl->setText(KbText(f.TotalCommitted));
    TotalAllocatedLbl->setText(KbText(f.TotalAllocated));
    TotalFreeLbl->setText(KbText(f.TotalFree));
    FreeSmallLbl->setText(KbText(f.FreeSmall));
    FreeBigLbl->setText(KbText(f.FreeBig));
    UnusedLbl->setText(KbText(f.Unused));
    OverheadLbl->setText(KbText(f.Overhead));
}

// ---- links and About

TAboutBox::TAboutBox(QWidget* owner, const std::string& programDir) : QDialog(owner)
{
    setObjectName("AboutBox");
    setWindowTitle("About");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    auto* v = new QVBoxLayout(this);
    // The program's name, large and rotated, behind the texts.
    LabelEffect1 = new TLabelEffect(this);
    LabelEffect1->setObjectName("LabelEffect1");
    LabelEffect1->SetCaption("Mirel 3.1");
    QFont f("Arial");
    f.setPixelSize(133);
    LabelEffect1->setFont(f);
    LabelEffect1->SetColourScheme(csCustom);
    LabelEffect1->SetFontColour(QColor(128, 0, 0));
    LabelEffect1->SetEffectStyle(esNone);
    LabelEffect1->SetDepthHighlight(0);
    LabelEffect1->SetDepthShadow(0);
    LabelEffect1->SetAngle(45);
    // The title lets clicks through to what lies under it and is stacked below the texts added
    // after it.
    LabelEffect1->setAttribute(Qt::WA_TransparentForMouseEvents);
    LabelEffect1->lower();
    {
        // The label turns its caption about the middle of a square; the box shows it whole.
        const QFontMetrics fm(f);
        // The square's side is the caption's width with three spaces, rounded down to an even
        // number. The minimum dialog size is the caption's width plus its height, scaled by 0.7072
        // (about the cosine of the 45° angle set above), plus 16 pixels.
        const int side = 2 * (fm.horizontalAdvance("Mirel 3.1   ") / 2);
        LabelEffect1->resize(side, side);
        const int shown = int(std::ceil((fm.horizontalAdvance("Mirel 3.1") + fm.height()) * 0.7072)) + 16;
        setMinimumSize(shown, shown);
    }
    v->addWidget(new QLabel("Mirel", this));
    v->addWidget(new QLabel("Version 3.1 preview 2", this));
    v->addWidget(new QLabel("3D model editor for Quake MDL, Quake II MD2 and its own model files", this));

    // An empty directory argument means the program's own directory; a key with no value gives an
    // empty target.
    std::string dir = programDir.empty() ? plat::programDir().string() : programDir;
    plat::ProfileFile ini(std::filesystem::path(dir) / "about.ini");
    auto target = [&](const char* key) { return QString::fromStdString(ini.readString("Links", key, "")); };
    struct LinkDef { const char* key; const char* caption; };
    const LinkDef links[] = {{"Author", "Author"}, {"News", "Development news, manuals"}, {"Sales", "Sales"},
                             {"Corbane", "Corbane"}};
    for (const LinkDef& l : links) {
        auto* label = new QLabel(l.caption, this);
        label->setObjectName(QString(l.key) + "Lbl");
        const QString t = target(l.key);
        // Only labels with a target are styled as links and filtered. The target is kept in the
        // tooltip, which eventFilter reads to open it.
        if (!t.isEmpty()) {
            label->setText(QString("<u>%1</u>").arg(l.caption));
            label->setStyleSheet("color: aqua;");
            label->setToolTip(t);
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
        }
        LinkLabels << label;
        v->addWidget(label);
    }
    CreditLbl = new QLabel("Software renderer, GIF recorder and model library by the Mirel team", this);
    CreditLbl->setObjectName("CreditLbl");
    // The credit label is always filtered, but a double-click does something only when about.ini
    // names a Credits target.
    CreditTarget = target("Credits");
    CreditLbl->installEventFilter(this);
    v->addWidget(CreditLbl);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(OKBtn, 0, Qt::AlignHCenter);
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Keeps the rotated title centred after every resize.
    LabelEffect1->move(width() / 2 - LabelEffect1->width() / 2, height() / 2 - LabelEffect1->height() / 2);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    QString target;
    auto* label = qobject_cast<QLabel*>(watched);
    // Link labels open on button release and the credit label on double-click; any other event, or
    // an empty target, goes to the base filter. Once a target is found the event is consumed, and
    // an exception from OpenLink goes to the application's handler instead of leaving the filter.
    if (watched == CreditLbl && event->type() == QEvent::MouseButtonDblClick)
        target = CreditTarget;
    else if (label && LinkLabels.contains(label) && event->type() == QEvent::MouseButtonRelease)
        target = label->toolTip();
    if (target.isEmpty())
        return QDialog::eventFilter(watched, event);
    try {
        OpenLink(target.toStdString());
    } catch (const std::exception& e) {
        Application().HandleException(this, e);
    }
    return true;
}

// ---- plug-ins

TPluginDialog::TPluginDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName("PluginDialog");
    setWindowTitle("Plugins");
    auto* v = new QVBoxLayout(this);
    NoteLbl = new QLabel("Plug-ins do not exist for this platform: files are listed, never loaded or run.", this);
    NoteLbl->setObjectName("NoteLbl");
    NoteLbl->setWordWrap(true);
    v->addWidget(NoteLbl);
    Lbx = new QListWidget(this);
    Lbx->setObjectName("Lbx");
    v->addWidget(Lbx);
    auto* h = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    LoadBtn = new QPushButton("Load", this);
    LoadBtn->setObjectName("LoadBtn");
    h->addWidget(OKBtn);
    h->addWidget(CancelBtn);
    h->addWidget(LoadBtn);
    v->addLayout(h);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LoadBtn, &QPushButton::clicked, this, &TPluginDialog::LoadBtnClick);

    PluginOpen = new TFileDialog(this);
    PluginOpen->DefaultExt = "DPL";
    PluginFiles = new TFileDialogs(this);
    PluginFiles->AutoSaveKey = "Plugin Files";
    PluginFiles->AutoSaveName = "\\Software\\Ondrel\\Mirel\\3.1";
    PluginFiles->SetOpenDialog(PluginOpen);
    PluginFiles->SetDescription("Plugin");
    PluginFiles->SetExtension("DPL");
    PluginOpen->Title = "Open Plugin";
    PluginOpen->Filter = "Plugin Files|*.DPL;*.dpl";
    // Each file reported through OnLoad only adds its name, without the directory, to the list.
    PluginFiles->OnLoad = [this](QObject*, const std::string& name) { PluginFilesLoad(name); };
    PluginFiles->Loaded();
}

TPluginDialog::~TPluginDialog() = default;

void TPluginDialog::LoadBtnClick() { PluginFiles->Open(); }

void TPluginDialog::PluginFilesLoad(const std::string& fileName)
{
    Lbx->addItem(QString::fromStdString(plat::extractFileName(fileName)));
}

// ---- rendered skin

TTextureDestinationDialog::TTextureDestinationDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName("TextureDestinationDialog");
    setWindowTitle("Rendered Skin");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Where should the rendered skin go ?", this));
    InsertBtn = new QRadioButton("Insert New", this);
    InsertBtn->setObjectName("InsertBtn");
    InsertBtn->setChecked(true);
    ReplaceBtn = new QRadioButton("Replace Current", this);
    ReplaceBtn->setObjectName("ReplaceBtn");
    DiscardBtn = new QRadioButton("Discard", this);
    DiscardBtn->setObjectName("DiscardBtn");
    v->addWidget(InsertBtn);
    v->addWidget(ReplaceBtn);
    v->addWidget(DiscardBtn);
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(CloseBtn, 0, Qt::AlignHCenter);
}

TTextureDestinationDialog::TDestination TTextureDestinationDialog::Destination() const
{
    // Close is the only button that accepts. A dialog shut any other way, or with Discard chosen,
    // answers Discard; otherwise the answer is Replace Current or the default, Insert New.
    if (result() != QDialog::Accepted || DiscardBtn->isChecked())
        return Discard;
    return ReplaceBtn->isChecked() ? ReplaceCurrent : InsertNew;
}

TTextureDestinationDialog::TDestination TTextureDestinationDialog::Ask(QWidget* owner)
{
    // The dialog lives on the stack for one modal run, and its answer is read before it is
    // destroyed.
    TTextureDestinationDialog dlg(owner);
    dlg.exec();
    return dlg.Destination();
}

} // namespace mirel
