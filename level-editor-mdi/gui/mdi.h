#pragma once
// TfMdi: the child window of one level: its map (which owns the level's tree), and seven view
// panes on the pages "2D", "Iso", "WalkThru", "Flat-Shaded" and "Texture Mapped".
#include "level-editor-mdi/gui/vpic.h"

#include "level-editor/common/widgets/tree2view.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QTabWidget;

namespace plat {
class UserPrompts;
}
namespace vantor {
class TPaintPanel;
class TQMovable;
} // namespace vantor

namespace vantor1 {

class TJPSplitter;
class TQMap;

// What the child window needs of the frame besides the panes' needs.
class TMdiHost : public TViewHost {
public:
    // The frame's save of this child's level (Save As for an untitled one); false when the
    // level was not saved.
    virtual bool SaveChild(class TfMdi* child) = 0;
    // After a close query let the window close: the frame hides its pages with the last one.
    virtual void ChildClosing(class TfMdi* child) = 0;
    virtual void ChildActivated(class TfMdi* child) = 0;
    virtual plat::UserPrompts& Prompts() = 0;
    // The panel the level trees live on (none in tests without a frame).
    virtual QWidget* TreePanel() = 0;
};

class TfMdi : public QWidget {
    Q_OBJECT
public:
    enum TPage { pg2D, pgIso, pgWThru, pgFlat, pgTex };

    explicit TfMdi(TMdiHost& host, QWidget* parent = nullptr);
    ~TfMdi() override;

    TQMap& Map() { return *map_; }
    vantor::TTree2View* Tree() const { return tree_.data(); }

    TVPic& Top() { return *top_; }
    TVPic& Front() { return *front_; }
    TVPic& Side() { return *side_; }
    TVPic& Iso() { return *iso_; }
    TVPic& WalkThru() { return *wThru_; }
    TVPic& Flat() { return *flat_; }
    TVPic& Tex() { return *tex_; }

    // The walk-through, flat-shaded and texture-mapped cameras at the level's player start.
    void PlaceWalkCameras();
    // Centres the cameras of the visible page on the object.
    void CenterOn(vantor::TQMovable* object);
    // The close query: false keeps the window.
    bool mdiCloseQuery();
    // The frame has asked the close query already (it asks every level before closing any),
    // so the close that follows does not ask again.
    void SetCloseAnswered(bool answered) { closeAnswered_ = answered; }
    // The name the level was last opened from or saved to: a save to any other name asks
    // before it replaces a file that is there.
    const std::string& SavedName() const { return savedName_; }
    void SetSavedName(const std::string& name) { savedName_ = name; }
    void mdiActivate();
    // The help context of the page that shows.
    int ActivePageHelpContext() const { return cPage->currentWidget()->property("helpContext").toInt(); }

    QTabWidget* cPage;
    QWidget *ts2D, *tsIso, *tsWThru, *tsFlat, *tsTex, *pnDummy;
    vantor::TPaintPanel *dpTop, *dpFront, *dpSide, *dpIso, *dpWThru, *dpFlat, *dpTex;
    TJPSplitter *JPSplitV, *JPSplitH;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void cPageChanging(int leaving);

    TMdiHost& host_;
    std::unique_ptr<TQMap> map_;
    // The tree sits on the frame's panel and may go with it first.
    QPointer<vantor::TTree2View> tree_;
    std::unique_ptr<TVPic> side_, front_, top_, iso_, wThru_, flat_, tex_;
    int currentPage_ = pg2D;
    bool closeAnswered_ = false;
    std::string savedName_;
};

} // namespace vantor1
