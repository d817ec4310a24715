#pragma once
// Picks a folder with the desktop's folder chooser: centred on the screen, the start
// folder preselected, an optional status line, every change of selection reported to
// the owner, which may enable or grey the OK button while the chooser is open.
#include <QFileDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>


namespace mirel {

enum TRootID {
    idDesktop, idDesktopExpanded, idPrograms, idControlPanel, idPrinters, idPersonal, idFavorites, idStartup,
    idRecent, idSendTo, idRecycleBin, idStartMenu, idDesktopDirectory, idDrives, idNetwork, idNetHood, idFonts,
    idTemplates
};
enum TBrowseFlag { bfDirectoriesOnly = 0x0001, bfDomainOnly = 0x0002, bfAncestors = 0x0008, bfComputers = 0x1000, bfPrinters = 0x2000 };

class TBrowseDirectoryDlg : public QObject {
    Q_OBJECT
public:
    explicit TBrowseDirectoryDlg(QObject* owner = nullptr);

    QString Title;
    TRootID Root = idDesktopExpanded;
    int Options = 0;
    QString Selection() const { return selection_; }
    void SetSelection(const QString& s);
    bool Center = true;
    QString StatusText() const { return statusText_; }
    void SetStatusText(const QString& s);
    bool EnableOKButton() const { return enableOK_; }
    void SetEnableOKButton(bool on);
    std::function<void(QObject* sender, const QString& newSel)> OnSelChanged;
    std::function<void(QObject* sender)> OnCreate;

    // The folder at the root of the tree for a root id (the user's home for those
    // that have no place on Linux).
    static QString RootFolder(TRootID id);

    virtual bool Execute();
    // The open chooser, or null.
    QFileDialog* Window() const { return dialog_; }
    QLabel* StatusLine() const { return statusLine_; }

protected:
    virtual void DoInitialized(QFileDialog* dlg);
    virtual void DoSelChanged(QFileDialog* dlg, const QString& path);

private:
    void applyOK();
    QString selection_, statusText_;
    bool enableOK_ = false;
    QPointer<QFileDialog> dialog_;
    QPointer<QLabel> statusLine_;
};

} // namespace mirel
