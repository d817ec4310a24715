/*
 * Settings live in four global property objects that SettingsStartup creates and fills from one
 * settings key and SettingsShutdown writes back and frees. TRegIniFile keeps every value as a
 * string under a section subkey, and integers that fail to parse fall back to the caller's
 * default. TWinRestorer finds a window's stored geometry and state by the window's bare class
 * name, then applies or records them. For an MDI child it acts on the QMdiSubWindow that frames
 * it. Restoring or saving before SettingsStartup finds no properties and leaves the stored values
 * and the window as they are.
 */
#include "texture-editor/gui/Settings.h"

#include <algorithm>
#include <charconv>

#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

#include "platform/core/paths.h"

namespace dappen {

// Each stays null until SettingsStartup runs and is null again after SettingsShutdown;
// WindowPropertiesOf checks for this.
std::unique_ptr<TApplicationProperties> ApplicationProperties;
std::unique_ptr<TMainFormProperties> MainFormProperties;
std::unique_ptr<TBrowserProperties> BrowserProperties;
std::unique_ptr<TEditorProperties> EditorProperties;

namespace {

// Accepts an optional sign and decimal digits, or "0x" and hex digits with no sign. Hex covers the
// whole unsigned 32-bit range and is reinterpreted, so "0xFFFFFFFF" gives -1. Decimal covers
// -2147483648 to 2147483647. Trailing characters, no digits or overflow give nullopt.
std::optional<std::int32_t> ParseStoredInteger(const std::string& text)
{
    std::string_view s = text;
    bool negative = false;
    int base = 10;
    // Needs at least one character after "0x". "0x" alone falls through and fails below, because
    // from_chars stops after the "0".
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    // Parsing into an unsigned type rejects a second sign, so "+-5" fails here.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    if (base == 16) {
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    // The negative limit is one larger, so "-2147483648" (v = 0x80000000) is accepted.
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)
        return std::nullopt;
    // Negation is done in 64 bits, so 2147483648 does not overflow before the narrowing cast.
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
}

// An MDI child's position and size belong to its sub-window frame; a top-level form carries its
// own.
QWidget& GeometryWidget(QWidget& form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget()))
        return *sub;
    return form;
}

// Strips the namespace, e.g. "dappen::TMainForm" becomes "TMainForm", the form WindowPropertiesOf
// compares against.
std::string FormClassName(const QWidget& form)
{
    std::string n = form.metaObject()->className();
    const auto p = n.rfind("::");
    return p == std::string::npos ? n : n.substr(p + 2);
}

// Only a QMainWindow counts as a frame, and its first QMdiArea descendant is used.
QMdiArea* MdiAreaOf(QWidget& frame)
{
    if (auto* mw = qobject_cast<QMainWindow*>(&frame))
        return mw->findChild<QMdiArea*>();
    return nullptr;
}

} // namespace

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name, const std::string& def) const
{
    return key_.subKey(section).readString(name, def);
}

// A missing value and an unparsable one both yield def.
std::int32_t TRegIniFile::ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const
{
    auto s = key_.subKey(section).readString(name);
    if (!s)
        return def;
    return ParseStoredInteger(*s).value_or(def);
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& name, bool def) const
{
    // Any nonzero integer reads as true. A word such as "yes" does not parse and so yields def.
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    key_.subKey(section).writeString(name, value);
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& name, std::int32_t value)
{
    // Written in decimal, so a value stored as hex comes back as decimal after one read and write.
    WriteString(section, name, std::to_string(value));
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& name, bool value)
{
    WriteString(section, name, value ? "1" : "0");
}

// Each current field value is passed as the default, so constructor values survive missing keys.
void TWindowProperties::Read(const TRegIniFile& reg, const std::string& section)
{
    WindowState = reg.ReadInteger(section, "WindowState", WindowState);
    WindowWidth = reg.ReadInteger(section, "WindowWidth", WindowWidth);
    WindowHeight = reg.ReadInteger(section, "WindowHeight", WindowHeight);
    WindowTop = reg.ReadInteger(section, "WindowTop", WindowTop);
    WindowLeft = reg.ReadInteger(section, "WindowLeft", WindowLeft);
}

void TWindowProperties::Write(TRegIniFile& reg, const std::string& section) const
{
    reg.WriteInteger(section, "WindowState", WindowState);
    reg.WriteInteger(section, "WindowWidth", WindowWidth);
    reg.WriteInteger(section, "WindowHeight", WindowHeight);
    reg.WriteInteger(section, "WindowTop", WindowTop);
    reg.WriteInteger(section, "WindowLeft", WindowLeft);
}

void TApplicationProperties::Read(const TRegIniFile& reg)
{
    // "0.0" doubles as the absent marker: a missing key and a stored "0.0" both become "1.0.1".
    Version = reg.ReadString(Section, "Version", "0.0");
    if (Version == "0.0")
        Version = "1.0.1";
}

void TApplicationProperties::Write(TRegIniFile& reg) const
{
    reg.WriteString(Section, "Version", Version);
}

// This default path is kept only when no GlobalPalettePath is stored.
TMainFormProperties::TMainFormProperties()
    : GlobalPalettePath((plat::programDir() / "palette.lmp").string())
{
}

void TMainFormProperties::Read(const TRegIniFile& reg)
{
    GlobalPalettePath = reg.ReadString(Section, "GlobalPalettePath", GlobalPalettePath);
    DiscardBitmapOnPaste = reg.ReadBool(Section, "DiscardBitmapOnPaste", DiscardBitmapOnPaste);
    Window.Read(reg, Section);
}

void TMainFormProperties::Write(TRegIniFile& reg) const
{
    reg.WriteString(Section, "GlobalPalettePath", GlobalPalettePath);
    reg.WriteBool(Section, "DiscardBitmapOnPaste", DiscardBitmapOnPaste);
    Window.Write(reg, Section);
}

void TBrowserProperties::Read(const TRegIniFile& reg)
{
    DisplayGraphicWidth = reg.ReadInteger(Section, "DisplayGraphicWidth", DisplayGraphicWidth);
    DisplayGraphicHeight = reg.ReadInteger(Section, "DisplayGraphicHeight", DisplayGraphicHeight);
    DisplayMaxZoomFactor = reg.ReadInteger(Section, "DisplayMaxZoomFactor", DisplayMaxZoomFactor);
    BackGroundColor = reg.ReadInteger(Section, "BackGroundColor", BackGroundColor);
    UseWadPalette = reg.ReadInteger(Section, "UseWadPalette", UseWadPalette);
    Window.Read(reg, Section);
}

void TBrowserProperties::Write(TRegIniFile& reg) const
{
    reg.WriteInteger(Section, "DisplayGraphicWidth", DisplayGraphicWidth);
    reg.WriteInteger(Section, "DisplayGraphicHeight", DisplayGraphicHeight);
    reg.WriteInteger(Section, "DisplayMaxZoomFactor", DisplayMaxZoomFactor);
    reg.WriteInteger(Section, "BackGroundColor", BackGroundColor);
    reg.WriteInteger(Section, "UseWadPalette", UseWadPalette);
    Window.Write(reg, Section);
}

void TEditorProperties::Read(const TRegIniFile& reg)
{
    TileVerticalCount = reg.ReadInteger(Section, "TileVerticalCount", TileVerticalCount);
    TileHorizontalCount = reg.ReadInteger(Section, "TileHorizontalCount", TileHorizontalCount);
    ZoomRate = reg.ReadInteger(Section, "ZoomRate", ZoomRate);
    BackGroundColor = reg.ReadInteger(Section, "BackGroundColor", BackGroundColor);
    Window.Read(reg, Section);
}

void TEditorProperties::Write(TRegIniFile& reg) const
{
    reg.WriteInteger(Section, "TileVerticalCount", TileVerticalCount);
    reg.WriteInteger(Section, "TileHorizontalCount", TileHorizontalCount);
    reg.WriteInteger(Section, "ZoomRate", ZoomRate);
    reg.WriteInteger(Section, "BackGroundColor", BackGroundColor);
    Window.Write(reg, Section);
}

// Each object is built with its defaults before Read, so every key missing from the store keeps
// its default.
void SettingsStartup()
{
    TRegIniFile reg(SettingsKeyPath);
    ApplicationProperties = std::make_unique<TApplicationProperties>();
    ApplicationProperties->Read(reg);
    MainFormProperties = std::make_unique<TMainFormProperties>();
    MainFormProperties->Read(reg);
    BrowserProperties = std::make_unique<TBrowserProperties>();
    BrowserProperties->Read(reg);
    EditorProperties = std::make_unique<TEditorProperties>();
    EditorProperties->Read(reg);
}

// Only objects that exist are written, so a second call writes nothing but still frees and
// attempts the deletions.
void SettingsShutdown()
{
    TRegIniFile reg(SettingsKeyPath);
    if (ApplicationProperties)
        ApplicationProperties->Write(reg);
    if (MainFormProperties)
        MainFormProperties->Write(reg);
    if (BrowserProperties)
        BrowserProperties->Write(reg);
    if (EditorProperties)
        EditorProperties->Write(reg);
    ApplicationProperties.reset();
    MainFormProperties.reset();
    BrowserProperties.reset();
    EditorProperties.reset();
    // Any exception is swallowed. If the first deletion throws, the second is not attempted.
    try {
        plat::RegistryKey root("");
        root.deleteSubKey("Furlo - MipMap Texture Tool");
        root.deleteSubKey("Furlo");
    } catch (...) {
        // Leftovers of earlier versions: nothing depends on them going.
    }
}

// ---- TWinRestorer ----

namespace {

// Moves a window's frame to a place once the window manager has given it a frame (the first
// move or activation after which the frame's margins are known), then goes.
class FramePlacer : public QObject {
public:
    // Parented to the window, so it is destroyed with the window if the frame never arrives.
    FramePlacer(QWidget& w, QPoint at) : QObject(&w), w_(w), at_(at) { w.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        const auto t = e->type();
        // Other events pass untouched. The filter returns false in every case, so it never
        // consumes an event.
        if (t != QEvent::Move && t != QEvent::Resize && t != QEvent::WindowActivate && t != QEvent::Expose)
            return false;
        QWindow* handle = w_.windowHandle();
        // Null margins mean the window manager has not framed the window yet, so the filter keeps
        // waiting.
        if (!handle || handle->frameMargins().isNull())
            return false;
        w_.removeEventFilter(this);
        // For a top-level window, QWidget::move places the frame, so this puts the title bar at
        // the asked corner.
        if (w_.frameGeometry().topLeft() != at_)
            w_.move(at_);
        // deleteLater rather than delete, because the object is still inside its own eventFilter
        // call.
        deleteLater();
        return false;
    }

private:
    QWidget& w_;
    QPoint at_;
};

} // namespace

// An unknown class name, or properties not yet created, gives null. SaveWindow then stores
// nothing, and RestoreWindow keeps the current geometry with state 0.
TWindowProperties* WindowPropertiesOf(const QWidget& form)
{
    const std::string n = FormClassName(form);
    if (n == "TMainForm")
        return MainFormProperties ? &MainFormProperties->Window : nullptr;
    if (n == "TfEditorForm")
        return EditorProperties ? &EditorProperties->Window : nullptr;
    if (n == "TFormBrowser")
        return BrowserProperties ? &BrowserProperties->Window : nullptr;
    return nullptr;
}

// Rejecting wrDefault here means the substitution in RestoreWindow and SaveWindow always yields
// only size, location and state bits.
TWinRestorer::TWinRestorer(TWinRestorerSet defaults) : defaults_(defaults)
{
    if (defaults & wrDefault)
        throw EWinRestorer("Attempt to initialize default window position paramaters with set  containing [default] "
                           "item.  Default params may contain only members of [size, location, state].  ");
}

void TWinRestorer::RestoreWindow(QWidget& form, TWinRestorerSet set) const
{
    if (set & wrDefault)
        set = defaults_;
    QWidget& w = GeometryWidget(form);
    const QRect g = w.geometry();
    // A top-level window's left and top are those of its frame, as the window manager draws
    // it; the client area's would put the title bar above the screen at (0, 0).
    const QPoint at = w.isWindow() ? w.pos() : g.topLeft();
    // Starts from the current geometry, so any part not in `set` is reapplied unchanged.
    int left = at.x(), top = at.y(), width = g.width(), height = g.height();
    // With no stored properties, state stays 0, which matches no case in the switch below.
    std::int32_t state = 0;
    if (const TWindowProperties* p = WindowPropertiesOf(form)) {
        state = p->WindowState;
        if (set & wrSize) {
            width = p->WindowWidth;
            height = p->WindowHeight;
        }
        if (set & wrLocation) {
            top = p->WindowTop;
            left = p->WindowLeft;
        }
    }
    // A child opens large enough for what it shows, its status line included, whatever size
    // was stored (the default is only 256 x 256); it can still be made smaller afterwards.
    if ((set & wrSize) && &w != &form) {
        // The sub-window's own margins (title bar and frame) as it lays them out, not the
        // style's nominal figures, which leave the status line partly under the frame.
        const QMargins m = w.contentsMargins();
        // Example: a stored 256 x 256, a hint of 300 x 200 and margins of 4, 4, 24 and 4 give a
        // need of 308 x 228, so the child opens at 308 x 256.
        const QSize need = form.minimumSizeHint().expandedTo(form.minimumSize()) +
                           QSize(m.left() + m.right(), m.top() + m.bottom());
        width = std::max(width, need.width());
        height = std::max(height, need.height());
    }
    // A child that fills the frame (maximised) or is an icon is drawn by the frame: bounds set on
    // it would draw it in the corner at that size while it still counts as maximised. A child
    // about to become one gets its bounds first, as the ones it comes back to when restored.
    const auto frameDrawn = [&w] { return !w.isWindow() && (w.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)); };
    // Only for an MDI child about to be minimised (1) or maximised (3) that is not yet drawn by
    // the frame.
    if ((set & wrState) && (state == 1 || state == 3) && !w.isWindow() && !frameDrawn())
        w.setGeometry(left, top, width, height);
    if (set & wrState) {
        switch (state) {
        // Codes as SaveWindow writes them: 1 minimised, 2 normal, 3 maximised. Any other value
        // leaves the state alone.
        case 1: w.setWindowState((w.windowState() & ~(Qt::WindowMaximized)) | Qt::WindowMinimized); break;
        case 2: w.setWindowState(w.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
        case 3: w.setWindowState((w.windowState() & ~(Qt::WindowMinimized)) | Qt::WindowMaximized); break;
        default: break;
        }
    }
    // A top-level window always gets the size and corner, whatever its state.
    if (w.isWindow()) {
        w.resize(width, height);
        w.move(left, top);
        // Shown for the first time the window has no frame yet, so the move placed its client
        // area there; once the window manager has framed it, the frame goes where asked.
        if (QWindow* handle = w.windowHandle(); handle && handle->frameMargins().isNull())
            new FramePlacer(w, QPoint(left, top));
    } else if (!frameDrawn()) {
        w.setGeometry(left, top, width, height);
    }
}

void TWinRestorer::SaveWindow(QWidget& form, TWinRestorerSet set) const
{
    if (set & wrDefault)
        set = defaults_;
    TWindowProperties* p = WindowPropertiesOf(form);
    if (!p)
        return;
    QWidget& w = GeometryWidget(form);
    // The normal geometry is what comes back when the window is restored from a minimised
    // or maximised state.
    const bool special = w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
    // A sub-window's geometry is used as it is, even when minimised or maximised.
    const QRect g = special && w.isWindow() ? w.normalGeometry() : w.geometry();
    if (set & wrSize) {
        p->WindowWidth = g.width();
        p->WindowHeight = g.height();
    }
    if (set & wrLocation) {
        QPoint at = g.topLeft();
        if (w.isWindow()) {
            const QMargins m = w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
            // For a minimised or maximised top-level window, normalGeometry is the client area, so
            // the frame margins are subtracted to get the frame's corner, as pos() gives
            // otherwise. For example, normal geometry at (108, 131) with left and top margins of 8
            // and 31 is stored as (100, 100).
            at = special ? g.topLeft() - QPoint(m.left(), m.top()) : w.pos();
        }
        p->WindowTop = at.y();
        p->WindowLeft = at.x();
    }
    // The codes read back by the switch in RestoreWindow.
    if (set & wrState) {
        if (w.windowState() & Qt::WindowMinimized)
            p->WindowState = 1;
        else if (w.windowState() & Qt::WindowMaximized)
            p->WindowState = 3;
        else
            p->WindowState = 2;
    }
}

// Throws when the frame is not a QMainWindow or has no QMdiArea. Sub-windows without a widget are
// skipped, and the rest are visited in creation order.
void TWinRestorer::RestoreChildren(QWidget& frame, TWinRestorerSet set) const
{
    QMdiArea* area = MdiAreaOf(frame);
    if (!area)
        throw EWinRestorer("Attempting to restore window sizes of children for a non MDI parent window.");
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            RestoreWindow(*sub->widget(), set);
}

// Same frame rule and order as RestoreChildren; each child's values land in the one property
// object for its class, so the last child of a class wins.
void TWinRestorer::SaveChildren(QWidget& frame, TWinRestorerSet set) const
{
    QMdiArea* area = MdiAreaOf(frame);
    if (!area)
        throw EWinRestorer("Attempting to save window sizes of children for a non MDI parent window.");
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            SaveWindow(*sub->widget(), set);
}

} // namespace dappen
