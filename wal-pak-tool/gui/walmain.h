#pragma once
// The main dialog: menu, controls, texture view, status line, archive and palette windows.
#include "wal-pak-tool/core/colormap.h"
#include "wal-pak-tool/core/links.h"
#include "wal-pak-tool/core/mip.h"
#include "wal-pak-tool/core/wal.h"

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpinBox;

namespace plat {
class UserPrompts;
}

namespace pemrose {

class CPakViewDlg;
class CPaletteWnd;

class CWalToolDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWalToolDlg(QWidget* parent = nullptr);
    ~CWalToolDlg() override;

    // Start-up values, set before OnInitDialog.
    void setCommandLine(const std::string& commandLine) { commandLine_ = commandLine; }
    void setSplashTime(int ms) { splashTime_ = ms; }
    // Questions and file choices go through here (tests script them).
    void setPrompts(plat::UserPrompts* prompts);
    plat::UserPrompts* prompts() const { return prompts_; }
    // Runs a modal dialog; tests replace it to answer dialogs themselves.
    std::function<int(QDialog&)> runDialog;
    // Whether Shift is held at the moment of a hand-over.
    std::function<bool()> shiftHeld;

    void OnInitDialog();
    void SetStatusText(const std::string& text);
    QString statusText() const;

    // Commands.
    void OnFileOpen();
    void OnOpenSubmip();
    void OnSaveWal();
    void OnExit();
    void OnPasteSubmip();
    void OnPakNew();
    void OnPakOpen() { OnFileOpen(); }
    void OnPakSave();
    void OnPalette();
    void OnPakView();
    void OnHelp();
    void OnAbout();
    void OnProperties();
    void OnAddToPak();
    void OnApplyLightness();
    void OnPaletteModeChange(int index);
    void OnZoomChange();
    void OnInternetItem(int id);

    // A file handed over by a second start: added to list box 1037, then handled in turn.
    void handOver(const std::string& path);
    // Handles the files in list box 1037, oldest first, unless a modal window is open (then
    // once it closes) or they are already being handled.
    void takeHandOvers();
    int OnOpenFromInstance();

    void LoadColormap();
    void BuildInternetMenu();
    bool LoadWal(const std::string& path);
    bool LoadPak(const std::string& path);
    bool SetTexture(const std::vector<std::uint8_t>& data);
    void ImportBitmap(const std::string& path, bool subMip);
    void PasteDib(const std::vector<std::uint8_t>& block, const std::string& baseName);
    void CreateSubsamples();
    void RenameForFolder(const std::string& folder);
    void CacheViewBitmap();
    void DrawTexture(QPainter& p);

    // State, for the windows around it and for tests.
    const std::optional<WalTexture>& texture() const { return texture_; }
    bool textureFromFile() const { return origin_; }
    const ColorMap& colorMap() const { return colormap_; }
    Candidates candidates() const { return colormap_.candidates(mode_); }
    const std::vector<LinkItem>& links() const { return links_; }
    CPakViewDlg* pakView() const { return pakView_; }
    CPaletteWnd* paletteWnd() const { return paletteWnd_; }
    const QImage& viewCache() const { return cache_; }
    int zoom() const;
    QWidget* client() const { return client_; }
    QMenu* internetMenu() const { return internetMenu_; }
    QAction* action(int id) const;

    // Asks "Save changes to Pak file?" when the archive is modified; false: stay.
    bool querySaveArchive();
    // Asks whether to save the texture before it is replaced, when it has changes that are in
    // no file; false: keep it.
    bool querySaveTexture();
    bool textureModified() const { return textureModified_; }

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend class WalToolClient;
    void buildMenu(QMenuBar* bar);
    void buildControls();
    void layoutControls();
    void paintClient(QPainter& p);
    void dropCache() { cache_ = QImage(); }
    void textureChanged();
    // Shows over the view, while a texture is loaded, that no palette is.
    void updatePaletteNotice();
    void showError(const std::string& text);
    // The save dialog and the writing; true when the texture went into a file.
    bool saveTextureAs();
    MipSettings readControls() const;
    bool OnClose();
    void ensurePakView();
    void openFromCommandLine(const std::string& commandLine);
    void takeHandOversLater();

    std::string commandLine_;
    int splashTime_ = 2500;
    std::unique_ptr<plat::UserPrompts> ownPrompts_;
    plat::UserPrompts* prompts_ = nullptr;

    std::optional<WalTexture> texture_;
    bool origin_ = true;
    bool textureModified_ = false;
    bool takingHandOvers_ = false;
    ColorMap colormap_;
    PaletteMode mode_ = PaletteMode::AllColors;
    QImage cache_;
    std::vector<LinkItem> links_;

    CPakViewDlg* pakView_ = nullptr;
    CPaletteWnd* paletteWnd_ = nullptr;

    QWidget* client_ = nullptr;
    QMenu* internetMenu_ = nullptr;
    QLabel* noPalette_ = nullptr;
    QPushButton* properties_ = nullptr;
    QPushButton* addToPak_ = nullptr;
    QSpinBox* zoom_ = nullptr;
    QSpinBox* lightness_ = nullptr;
    QPushButton* apply_ = nullptr;
    QCheckBox* noDither_ = nullptr;
    QLabel* status_ = nullptr;
    QFrame* view_ = nullptr;
    QFrame* frame_ = nullptr;
    QComboBox* mode_box_ = nullptr;
    QListWidget* handOverList_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* lightLabel_ = nullptr;
    QWidget* options_ = nullptr;
};

} // namespace pemrose
