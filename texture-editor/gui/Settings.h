#pragma once
// The user settings under HKEY_CURRENT_USER\Software\Halvern\Dappen, read once when the
// program starts and written when it ends, and the window restorer that moves window
// geometry between windows and those settings.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/registry.h"
#include "texture-editor/core/Streams.h"

class QWidget;

namespace dappen {

inline constexpr const char* SettingsKeyPath = "Software\\Halvern\\Dappen";

// The registry read and written like a settings file: sections are sub-keys, values strings.
class TRegIniFile {
public:
    explicit TRegIniFile(const std::string& path) : key_(path) {}
    std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const;
    // Signed decimal, or hexadecimal after "0x"; the default when missing or not a number.
    std::int32_t ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const;
    bool ReadBool(const std::string& section, const std::string& name, bool def) const;
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& name, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& name, bool value);

private:
    plat::RegistryKey key_;
};

// Window geometry as stored: state 0 unchanged, 1 minimised, 2 normal, 3 maximised.
struct TWindowProperties {
    std::int32_t WindowState = 0;
    std::int32_t WindowWidth = 256;
    std::int32_t WindowHeight = 256;
    std::int32_t WindowTop = 0;
    std::int32_t WindowLeft = 0;
    void Read(const TRegIniFile& reg, const std::string& section);
    void Write(TRegIniFile& reg, const std::string& section) const;
};

class TApplicationProperties {
public:
    static constexpr const char* Section = "Application Information";
    std::string Version = "0.0";
    void Read(const TRegIniFile& reg);
    void Write(TRegIniFile& reg) const;
};

class TMainFormProperties {
public:
    static constexpr const char* Section = "Application Properties";
    std::string GlobalPalettePath;
    bool DiscardBitmapOnPaste = true;
    TWindowProperties Window;
    TMainFormProperties();
    void Read(const TRegIniFile& reg);
    void Write(TRegIniFile& reg) const;
};

class TBrowserProperties {
public:
    static constexpr const char* Section = "Browser Properties";
    std::int32_t DisplayGraphicWidth = 128;
    std::int32_t DisplayGraphicHeight = 128;
    std::int32_t DisplayMaxZoomFactor = 3;
    std::int32_t BackGroundColor = static_cast<std::int32_t>(0x80000005u);
    std::int32_t UseWadPalette = 2;
    TWindowProperties Window;
    void Read(const TRegIniFile& reg);
    void Write(TRegIniFile& reg) const;
};

class TEditorProperties {
public:
    static constexpr const char* Section = "Editor Properties";
    std::int32_t BackGroundColor = static_cast<std::int32_t>(0x80000005u);
    std::int32_t TileVerticalCount = 3;
    std::int32_t TileHorizontalCount = 3;
    std::int32_t ZoomRate = 2;
    TWindowProperties Window;
    void Read(const TRegIniFile& reg);
    void Write(TRegIniFile& reg) const;
};

extern std::unique_ptr<TApplicationProperties> ApplicationProperties;
extern std::unique_ptr<TMainFormProperties> MainFormProperties;
extern std::unique_ptr<TBrowserProperties> BrowserProperties;
extern std::unique_ptr<TEditorProperties> EditorProperties;

// Reads the four sections; run before any window exists.
void SettingsStartup();
// Writes the four sections, then deletes the keys of the program's earlier titles.
void SettingsShutdown();

class EWinRestorer : public EDappenError {
public:
    using EDappenError::EDappenError;
};

enum TWinRestorerFlag : unsigned { wrDefault = 1u << 0, wrSize = 1u << 1, wrLocation = 1u << 2, wrState = 1u << 3 };
using TWinRestorerSet = unsigned;

// Copies geometry between a window and the settings of its class ("TMainForm",
// "TFormBrowser", "TfEditorForm"). A child window's geometry is its MDI frame's.
class TWinRestorer {
public:
    explicit TWinRestorer(TWinRestorerSet defaults);
    void RestoreWindow(QWidget& form, TWinRestorerSet set) const;
    void SaveWindow(QWidget& form, TWinRestorerSet set) const;
    void RestoreChildren(QWidget& frame, TWinRestorerSet set) const;
    void SaveChildren(QWidget& frame, TWinRestorerSet set) const;
    TWinRestorerSet Defaults() const { return defaults_; }

private:
    TWinRestorerSet defaults_;
};

// The settings of a window's class, or nullptr.
TWindowProperties* WindowPropertiesOf(const QWidget& form);

} // namespace dappen
