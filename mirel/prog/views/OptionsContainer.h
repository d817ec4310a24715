#pragma once
// "Preferences": the four option pages on hidden-border tab sheets. The pages live as long
// as the dialog; Cancel puts every page back as it was when the dialog opened.
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <vector>

namespace mirel {

class TOptions : public QDialog {
    Q_OBJECT
public:
    explicit TOptions(QWidget* owner = nullptr);
    ~TOptions() override;

    QTabWidget* PageControl;
    QWidget* GeneralSheet;
    QWidget* FrameSheet;
    QWidget* SkinSheet;
    QWidget* ImpExpSheet;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // A page's state: taking a snapshot answers what puts the page back.
    using TSnapshot = std::function<std::function<void()>()>;
    void AddSnapshot(TSnapshot take) { snapshots_.push_back(std::move(take)); }
    // Puts a page form on a sheet, filling it.
    static void EmbedPage(QWidget* sheet, QWidget* page);

    // Shows the dialog modally; anything but OK restores the pages. Answers the result.
    int Execute();
    // The two halves of Execute around the modal loop.
    void Begin();
    void Finish(int result);

private:
    std::vector<TSnapshot> snapshots_;
    std::vector<std::function<void()>> restore_;
};

extern TOptions* Options;

} // namespace mirel
