/*
 * Builds the preferences dialog: a tab widget of four empty sheets, each with a margin-free layout
 * that pages are later embedded into. Execute wraps the modal loop between Begin, which takes a
 * snapshot of every page, and Finish, which runs the stored restore functions unless the dialog
 * was accepted.
 */
#include "mirel/prog/views/OptionsContainer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirel {

// Set by the first dialog that is built and cleared only when that same dialog is destroyed.
TOptions* Options = nullptr;

TOptions::TOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName("Options");
    setWindowTitle("Preferences");
    auto* v = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // Each sheet gets a layout here because EmbedPage adds pages through sheet->layout().
    auto sheet = [&](const char* name, const char* caption) {
        auto* w = new QWidget(PageControl);
        w->setObjectName(name);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        PageControl->addTab(w, caption);
        return w;
    };
    GeneralSheet = sheet("GeneralSheet", "General");
    FrameSheet = sheet("FrameSheet", "Frame Editor");
    SkinSheet = sheet("SkinSheet", "Skin Texture Editor");
    ImpExpSheet = sheet("ImpExpSheet", "Import/Export");
    PageControl->setCurrentIndex(0);
    v->addWidget(PageControl);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    h->addWidget(OKBtn);
    h->addWidget(CancelBtn);
    v->addLayout(h);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (!Options)
        Options = this;
}

TOptions::~TOptions()
{
    if (Options == this)
        Options = nullptr;
}

void TOptions::EmbedPage(QWidget* sheet, QWidget* page)
{
    // Re-parenting hides a widget and a page may have been made as a top-level form, so the window
    // flags are reset and the page is shown again.
    page->setParent(sheet);
    page->setWindowFlags(Qt::Widget);
    sheet->layout()->addWidget(page);
    page->show();
}

void TOptions::Begin()
{
    restore_.clear();
    // Each snapshot is taken now; the function it answers is kept in restore_, in the order the
    // snapshots were added.
    for (auto& take : snapshots_)
        restore_.push_back(take());
}

void TOptions::Finish(int result)
{
    // Any result other than Accepted, including closing the window, runs every restore function;
    // clearing restore_ makes a second Finish do nothing.
    if (result != QDialog::Accepted)
        for (auto& r : restore_)
            r();
    restore_.clear();
}

int TOptions::Execute()
{
    Begin();
    int result = QDialog::Rejected;
    try {
        result = exec();
    } catch (...) {
        Finish(QDialog::Rejected);
        throw;
    }
    Finish(result);
    return result;
}

} // namespace mirel
