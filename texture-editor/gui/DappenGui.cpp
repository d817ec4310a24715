/*
 * Qt-backed versions of the services every window shares: prompts, file and input dialogs, colour
 * choice, clipboard, and conversions between the program's bitmaps and colours and Qt's. The hooks
 * table is built once from the Qt implementations and can be replaced as a whole. RunModal,
 * ExecuteFileDialog and the message helpers call through the hooks while a TFocusReturn is alive,
 * so keyboard focus goes back to the calling widget afterwards. TQtCanvas draws into a caller's
 * QPainter. When it has an exposed rectangle and a whole-number zoom, it converts only the pixels
 * that are visible.
 */
#include "texture-editor/gui/DappenGui.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QPalette>

#include "platform/core/paths.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_prompts.h"

namespace dappen {

namespace {

// The program's texts break lines with a line feed and a carriage return; a message box
// wants the line feed alone.
class TScreenPrompts : public plat::UserPrompts {
public:
    plat::PromptAnswer ask(const std::string& caption, const std::string& text, plat::PromptButtons buttons,
                           plat::PromptIcon icon) override
    {
        std::string shown = text;
        // Each "\n\r" loses its '\r', at p + 1. After the erase, p is on the kept '\n' and ++p
        // steps past it, so "a\n\rb" becomes "a\nb".
        for (std::size_t p = 0; (p = shown.find("\n\r", p)) != std::string::npos; ++p)
            shown.erase(p + 1, 1);
        return qt_.ask(caption, shown, buttons, icon);
    }
    std::optional<std::string> chooseOpenFile(const std::string& caption, const std::string& filter,
                                              const std::string& initialDir) override
    {
        return qt_.chooseOpenFile(caption, filter, initialDir);
    }
    std::optional<std::string> chooseSaveFile(const std::string& caption, const std::string& filter,
                                              const std::string& initialDir, const std::string& defaultName) override
    {
        return qt_.chooseSaveFile(caption, filter, initialDir, defaultName);
    }
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& initialDir) override
    {
        return qt_.chooseFolder(caption, initialDir);
    }
    void beep() override { qt_.beep(); }

private:
    plat::QtPrompts qt_;
};

// These are function-local statics, built at first use and kept until exit. The hooks table stores
// their addresses.
TScreenPrompts& QtPromptsInstance()
{
    static TScreenPrompts prompts;
    return prompts;
}

TQtClipboard& QtClipboardInstance()
{
    static TQtClipboard clipboard;
    return clipboard;
}

// Both conversions use the local 8-bit encoding, so std::string values are treated as bytes in the
// system's locale encoding.
QString Q(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}
std::string S(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

// "Text (*.a;*.b)|*.a;*.b|..." -> the Qt name filters, one per pair.
QStringList QtFilters(const std::string& filter)
{
    QStringList out;
    const QStringList parts = Q(filter).split('|');
    // Parts are read in label/pattern pairs, and a trailing unpaired part is dropped. For example,
    // "Pics (*.a;*.b)|*.a;*.b|All|*.*" yields "Pics (*.a;*.b) (*.a *.b)" and "All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out;
}

std::optional<TFileChoice> QtFileDialog(const TFileDialogRequest& r)
{
    // This may be null when no window is active, and the dialog then has no parent.
    QWidget* parent = QApplication::activeWindow();
    QFileDialog dlg(parent, Q(r.Title));
    dlg.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog accepts only an existing file.
    dlg.setFileMode(r.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.Save)
        dlg.setOption(QFileDialog::ReadOnly);
    const QStringList filters = QtFilters(r.Filter);
    dlg.setNameFilters(filters);
    // FilterIndex counts from 1. A value outside 1..filters.size() leaves Qt's own choice of
    // filter.
    if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size())
        dlg.selectNameFilter(filters[r.FilterIndex - 1]);
    if (!r.FileName.empty())
        dlg.selectFile(Q(r.FileName));
    plat::fitFileDialogColumns(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    TFileChoice c;
    c.FileName = S(dlg.selectedFiles().first());
    // indexOf gives -1 for a filter not in the list. That becomes 0 here and is then raised to 1.
    c.FilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (c.FilterIndex < 1)
        c.FilterIndex = 1;
    return c;
}

} // namespace

void FitTitle(QWidget& dialog, QWidget* grow)
{
    // Window managers cut a narrow window's title ("Rena... appen"): the dialog is made wide
    // enough for its caption with the program's name, the window icon and the title buttons.
    QString title = dialog.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        title += QString::fromUtf8(" \u2014 ") + program;
    QFont bold = dialog.font();
    bold.setBold(true);
    // For a 200-pixel title with a 16-pixel line height, needed is 200 + 6*16 + 40 = 336. The six
    // line heights leave room for the icon and the title buttons.
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 6 * QFontMetrics(bold).height() + 40;
    if (!grow) {
        dialog.setMinimumWidth(std::max(dialog.minimumSizeHint().width(), needed));
        return;
    }
    // A dialog whose layout sets its size takes the width from a widget inside.
    const QMargins m = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
    // The layout margins are subtracted so that the whole dialog, not just the grown widget,
    // reaches the needed width.
    grow->setMinimumWidth(std::max(grow->minimumSizeHint().width(), needed - m.left() - m.right()));
}

namespace {

TGuiHooks QtHooks()
{
    TGuiHooks h;
    h.RunModal = [](QDialog& d) { return d.exec(); };
    h.FileDialog = QtFileDialog;
    h.InputQuery = [](const std::string& caption, const std::string& prompt,
                      const std::string& value) -> std::optional<std::string> {
        QInputDialog dlg(QApplication::activeWindow());
        dlg.setObjectName("InputQuery");
        dlg.setWindowTitle(Q(caption));
        dlg.setLabelText(Q(prompt));
        dlg.setTextValue(Q(value));
        // QInputDialog sizes itself through its layout, so the width is set on its line edit.
        FitTitle(dlg, dlg.findChild<QLineEdit*>());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        // A text left as it was is the value's own bytes, also where they are no UTF-8 and the
        // field shows a stand-in character.
        if (dlg.textValue() == Q(value))
            return value;
        return S(dlg.textValue());
    };
    h.ChooseColor = [](const QColor& initial) -> std::optional<QColor> {
        // QColorDialog::getColor returns an invalid colour when the user cancels, and that is
        // reported as no choice.
        const QColor c = QColorDialog::getColor(initial, QApplication::activeWindow());
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    h.OpenDocument = [](const std::string& target) { return plat::openDocument(target); };
    h.Prompts = &QtPromptsInstance();
    h.Clipboard = &QtClipboardInstance();
    return h;
}

} // namespace

TGuiHooks& Hooks()
{
    // This is built on the first call. Tests change the returned table in place, and every caller
    // below reads it at each use.
    static TGuiHooks hooks = QtHooks();
    return hooks;
}

void InstallQtHooks()
{
    // Assigning the whole table undoes any single function a test replaced.
    Hooks() = QtHooks();
}

TFocusReturn::TFocusReturn() : focus_(QApplication::focusWidget()), window_(QApplication::activeWindow())
{
    // The focused widget's own window wins over the active window, because a popup or child can be
    // active without holding the focus.
    if (focus_)
        window_ = focus_->window();
}

TFocusReturn::~TFocusReturn()
{
    // QPointer members become null if the widget was destroyed during the dialog, and then nothing
    // is restored.
    if (!window_ || !window_->isVisible())
        return;
    window_->activateWindow();
    // Set while the window is not yet active again, it takes effect when it is.
    if (focus_ && focus_->isVisible() && focus_->window() == window_)
        focus_->setFocus(Qt::ActiveWindowFocusReason);
}

int RunModal(QDialog& dialog)
{
    // This is destroyed after the dialog returns, which gives the focus back.
    TFocusReturn back;
    return Hooks().RunModal(dialog);
}

std::optional<TFileChoice> ExecuteFileDialog(const TFileDialogRequest& request)
{
    std::optional<TFileChoice> c;
    {
        TFocusReturn back;
        c = Hooks().FileDialog(request);
    }
    // An empty file name counts as a cancel.
    if (!c || c->FileName.empty())
        return std::nullopt;
    // An extension is added only when the chosen name has none. For example, "wall" with
    // DefaultExt "pcx" becomes "wall.pcx".
    if (plat::extractFileExt(c->FileName).empty() && !request.DefaultExt.empty())
        c->FileName += "." + request.DefaultExt;
    return c;
}

plat::UserPrompts& Prompts()
{
    // The Prompts hook must be set. It is dereferenced without a check.
    return *Hooks().Prompts;
}

TClipboardAccess& Clipboard()
{
    return *Hooks().Clipboard;
}

void ShowMessage(const std::string& text)
{
    TFocusReturn back;
    Prompts().message(ProductTitle, text, plat::PromptIcon::Information);
}

plat::PromptAnswer MessageDlg(const std::string& text, plat::PromptButtons buttons)
{
    TFocusReturn back;
    return Prompts().ask(ProductTitle, text, buttons, plat::PromptIcon::Question);
}

void ShowException(const std::exception& e)
{
    TFocusReturn back;
    Prompts().message(ProductTitle, e.what(), plat::PromptIcon::Error);
}

void Guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

TWaitCursor::TWaitCursor()
{
    // Qt keeps override cursors on a stack, so nested TWaitCursor objects each pop their own
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
TWaitCursor::~TWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

QColor ColorFromStored(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    if (v & 0x80000000u) {
        // System colours: the window colour and, for any other, the window colour as well.
        return QApplication::palette().color(QPalette::Base);
    }
    // The low byte is red. 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::int32_t ColorToStored(const QColor& color)
{
    // Alpha is dropped and the top bit stays clear, so this never yields a system colour.
    return static_cast<std::int32_t>(std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) |
                                     (std::uint32_t(color.blue()) << 16));
}

QImage ImageFromBitmap(const TBitmap& bitmap)
{
    return ImageFromBitmap(bitmap, QRect(0, 0, bitmap.Width(), bitmap.Height()));
}

QImage ImageFromBitmap(const TBitmap& bitmap, const QRect& part)
{
    // Pixels are copied one at a time. `part` must lie inside the bitmap.
    QImage img(part.width(), part.height(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const TRGBQuad c = bitmap.Pixel(part.left() + x, part.top() + y);
            line[x] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
    }
    return img;
}

TBitmap BitmapFromImage(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    TBitmap b(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            b.SetPixel(x, y,
                       TRGBQuad{std::uint8_t(qBlue(line[x])), std::uint8_t(qGreen(line[x])),
                                std::uint8_t(qRed(line[x])), 0});
    }
    return b;
}

void TQtCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap)
{
    // An empty bitmap or a rectangle with no width or height draws nothing.
    if (bitmap.Empty() || RectWidth(rect) <= 0 || RectHeight(rect) <= 0)
        return;
    const QRect target(rect.Left, rect.Top, RectWidth(rect), RectHeight(rect));
    const int bw = bitmap.Width(), bh = bitmap.Height();
    // Nearest pixel, as the platform's stretched copy does.
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The partial path needs a whole-number stretch on both axes. Any other stretch converts the
    // whole bitmap.
    if (!exposed_.isNull() && target.width() % bw == 0 && target.height() % bh == 0) {
        // Each pixel covers a whole kx x ky block: the pixels whose blocks meet the exposed part
        // are drawn block for block where the whole picture would have put them.
        const QRect shown = target & exposed_;
        if (!shown.isEmpty()) {
            const int kx = target.width() / bw, ky = target.height() / bh;
            // For a 64x64 bitmap drawn at 256x256 (kx = ky = 4) with an exposed strip covering y
            // 100..119, y0 = 25 and y1 = 29. That is five source rows, drawn from target.top() +
            // 100 with a height of 20. QRect's right() and bottom() are inclusive, which keeps the
            // last block in.
            const int x0 = (shown.left() - target.left()) / kx, y0 = (shown.top() - target.top()) / ky;
            const int x1 = (shown.right() - target.left()) / kx, y1 = (shown.bottom() - target.top()) / ky;
            const QRect part(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
            painter_.drawImage(QRect(target.left() + x0 * kx, target.top() + y0 * ky, part.width() * kx,
                                     part.height() * ky),
                               ImageFromBitmap(bitmap, part));
        }
    } else {
        painter_.drawImage(target, ImageFromBitmap(bitmap));
    }
    painter_.restore();
}

void TQtCanvas::FillRect(const TRect& rect, TRGBQuad color)
{
    // The fourth byte of the colour is ignored.
    painter_.fillRect(QRect(rect.Left, rect.Top, RectWidth(rect), RectHeight(rect)),
                      QColor(color.rgbRed, color.rgbGreen, color.rgbBlue));
}

// ---- clipboard ----

std::string TQtClipboard::MimeType(const std::string& format)
{
    std::string t = "application/x-dappen-";
    // Spaces become hyphens and other characters are lowered, so "Ab Cd" becomes
    // "application/x-dappen-ab-cd".
    for (char c : format)
        t += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

std::string TQtClipboard::PaletteMimeType(const std::string& format)
{
    return MimeType(format) + "-palette";
}

bool TQtClipboard::HasFormat(const std::string& format) const
{
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasFormat(QString::fromStdString(MimeType(format)));
}

std::optional<TClipboardData> TQtClipboard::GetData(const std::string& format) const
{
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (!m || !m->hasFormat(QString::fromStdString(MimeType(format))))
        return std::nullopt;
    TClipboardData d;
    d.Format = format;
    const QByteArray bytes = m->data(QString::fromStdString(MimeType(format)));
    d.Data.assign(bytes.begin(), bytes.end());
    const QByteArray pal = m->data(QString::fromStdString(PaletteMimeType(format)));
    // A palette is taken only when exactly 1024 bytes are present. Otherwise d.Palette stays
    // unset, and this includes an absent palette type, which gives an empty array.
    if (pal.size() == 1024) {
        auto lp = std::make_shared<TLogPalette>();
        lp->Entries.resize(256);
        for (int i = 0; i < 256; ++i)
            lp->Entries[std::size_t(i)] = TPaletteEntry{std::uint8_t(pal[i * 4]), std::uint8_t(pal[i * 4 + 1]),
                                                        std::uint8_t(pal[i * 4 + 2]), std::uint8_t(pal[i * 4 + 3])};
        d.Palette = lp;
    }
    return d;
}

void TQtClipboard::SetData(const TClipboardData& data)
{
    // setMimeData hands ownership of this object to the clipboard.
    auto* m = new QMimeData;
    m->setData(QString::fromStdString(MimeType(data.Format)),
               QByteArray(reinterpret_cast<const char*>(data.Data.data()), qsizetype(data.Data.size())));
    if (data.Palette) {
        // The buffer is zero-filled, so a palette with fewer than 256 entries leaves the rest
        // zero. Entries past 256 are ignored.
        QByteArray pal(1024, '\0');
        for (std::size_t i = 0; i < data.Palette->Entries.size() && i < 256; ++i) {
            const TPaletteEntry& e = data.Palette->Entries[i];
            pal[int(i) * 4] = char(e.peRed);
            pal[int(i) * 4 + 1] = char(e.peGreen);
            pal[int(i) * 4 + 2] = char(e.peBlue);
            pal[int(i) * 4 + 3] = char(e.peFlags);
        }
        // The palette goes into the same QMimeData as the data, so both arrive on the clipboard
        // together.
        m->setData(QString::fromStdString(PaletteMimeType(data.Format)), pal);
    }
    QApplication::clipboard()->setMimeData(m);
}

bool TQtClipboard::HasBitmap() const
{
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasImage();
}

std::optional<TBitmap> TQtClipboard::GetBitmap() const
{
    // This is null when the clipboard holds no image.
    const QImage img = QApplication::clipboard()->image();
    if (img.isNull())
        return std::nullopt;
    return BitmapFromImage(img);
}

void TQtClipboard::SetBitmap(const TBitmap& bitmap)
{
    QApplication::clipboard()->setImage(ImageFromBitmap(bitmap));
}

void ClipboardSetBitmap(const TBitmap& bitmap)
{
    TClipboardAccess& c = Clipboard();
    // Only the two known clipboard kinds can take a bitmap. Any other kind installed in the hooks
    // throws.
    if (auto* q = dynamic_cast<TQtClipboard*>(&c))
        q->SetBitmap(bitmap);
    else if (auto* mem = dynamic_cast<TMemoryClipboard*>(&c))
        mem->SetBitmap(bitmap);
    else
        throw EDappenError("The clipboard does not take pictures");
}

} // namespace dappen
