#pragma once
// What every Dappen window shares: the ways it asks the user (replaceable by tests), the
// exception report, the hourglass, drawing items through QPainter and the Qt clipboard.
#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <QImage>

#include "texture-editor/core/Graphics.h"
#include "platform/core/prompts.h"

class QDialog;
class QPainter;
class QWidget;

namespace dappen {

inline constexpr const char* ProductTitle = "Dappen";
inline constexpr const char* ProductVersion = "1.0.1";

// A common file dialog's request and answer. Filters are in the "Text|*.ext|..." form;
// FilterIndex counts from 1 as in the Windows dialogs.
struct TFileDialogRequest {
    bool Save = false;
    std::string Title;
    std::string Filter;
    std::string DefaultExt; // without the dot
    std::string FileName;
    int FilterIndex = 1;
};
struct TFileChoice {
    std::string FileName;
    int FilterIndex = 1;
};

// The ways windows reach the user. Tests replace the functions to answer without windows.
struct TGuiHooks {
    std::function<int(QDialog&)> RunModal;
    std::function<std::optional<TFileChoice>(const TFileDialogRequest&)> FileDialog;
    std::function<std::optional<std::string>(const std::string& caption, const std::string& prompt,
                                             const std::string& value)>
        InputQuery;
    std::function<std::optional<QColor>(const QColor& initial)> ChooseColor;
    std::function<bool(const std::string& target)> OpenDocument;
    plat::UserPrompts* Prompts = nullptr;
    TClipboardAccess* Clipboard = nullptr;
};
TGuiHooks& Hooks();
// Widens a dialog so that its title with the program's name shows whole in the title bar; a
// dialog whose layout fixes its size is widened through `grow`, a widget of that layout.
void FitTitle(QWidget& dialog, QWidget* grow = nullptr);
// Puts back the Qt dialogs, message boxes and the system clipboard.
void InstallQtHooks();

// While alive, remembers the widget with the keyboard focus; at its end that widget's window
// is active again and the widget has the focus back, so that a child's short cuts work at once
// after a modal dialog (a closed dialog leaves the focus nowhere, or in the frame's menu).
class TFocusReturn {
public:
    TFocusReturn();
    ~TFocusReturn();
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    QPointer<QWidget> focus_;
    QPointer<QWidget> window_;
};

// Runs a dialog modally through the hooks; returns its result code.
int RunModal(QDialog& dialog);
// The answer of a common file dialog: a name without extension gets the default one.
std::optional<TFileChoice> ExecuteFileDialog(const TFileDialogRequest& request);
plat::UserPrompts& Prompts();
TClipboardAccess& Clipboard();

// A message box with OK.
void ShowMessage(const std::string& text);
// A confirmation box; returns the button chosen.
plat::PromptAnswer MessageDlg(const std::string& text, plat::PromptButtons buttons);
// The application's report of a failed command.
void ShowException(const std::exception& e);
// Runs a command; a failure is reported and goes no further.
void Guarded(const std::function<void()>& command);

// The hourglass while an operation runs, restored also on failure.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Stored colours: 0x00BBGGRR, or a system colour with the top bit set (0x80000005 the window colour).
inline constexpr std::int32_t clWindow = static_cast<std::int32_t>(0x80000005u);
QColor ColorFromStored(std::int32_t value);
std::int32_t ColorToStored(const QColor& color);

QImage ImageFromBitmap(const TBitmap& bitmap);
// The part `part` of a bitmap (inside it) as an image.
QImage ImageFromBitmap(const TBitmap& bitmap, const QRect& part);
TBitmap BitmapFromImage(const QImage& image);

// Items draw on the screen through this. Given the part of the window that is to be painted
// (`exposed`), a picture stretched by a whole factor is converted and drawn for that part only:
// a scroll step of a large zoomed picture then costs what the strip it uncovers costs.
class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(QPainter& painter, const QRect& exposed = QRect()) : painter_(painter), exposed_(exposed) {}
    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;
    void FillRect(const TRect& rect, TRGBQuad color) override;

private:
    QPainter& painter_;
    QRect exposed_; // null: all of it
};

// The five registered formats as MIME types of our own, each with its palette beside it
// (1024 bytes: red, green, blue, flags per entry), and pictures as the system's image.
class TQtClipboard : public TClipboardAccess {
public:
    static std::string MimeType(const std::string& format);
    static std::string PaletteMimeType(const std::string& format);
    bool HasFormat(const std::string& format) const override;
    std::optional<TClipboardData> GetData(const std::string& format) const override;
    void SetData(const TClipboardData& data) override;
    bool HasBitmap() const override;
    std::optional<TBitmap> GetBitmap() const override;
    void SetBitmap(const TBitmap& bitmap);
};

// Puts a picture on whichever clipboard is in use as the platform bitmap.
void ClipboardSetBitmap(const TBitmap& bitmap);

} // namespace dappen
