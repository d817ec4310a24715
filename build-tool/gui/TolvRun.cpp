/*
 * Runs the build batch in a modal log window. StartRun starts a TRedirector, and its output comes
 * through DataHandler and AppendOutput into a TRunLog, which the TRunLogLines model mirrors for
 * the list view. Keys typed in the input box go to the running child; when nothing runs, Enter
 * starts the typed line as a command. The child's end queues FormClose, which refuses while a
 * child runs, writes the log text when logging is on, and ends the dialog. Messages go to injected
 * prompts if set, else to the window's own TolvPrompts.
 */
#include "build-tool/gui/TolvRun.h"

#include "build-tool/TolvTools.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace tolvh2 {

Tfrm_TolvRunLogWin::Tfrm_TolvRunLogWin(TBuildValues& values, QWidget* parent)
    : QDialog(parent), values_(values), ownPrompts_(this), caller_(this)
{
    setObjectName("frm_TolvRunLogWin");
    setWindowTitle("Tolv Build Log Window");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(676, 372);

    lb_LogWinView = new QListView(this);
    lb_LogWinView->setObjectName("lb_LogWinView");
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    lb_LogWinView->setFont(font);
    lb_LogWinView->setSelectionMode(QAbstractItemView::SingleSelection);
    lb_LogWinView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lb_LogWinView->setTextElideMode(Qt::ElideNone);
    lb_LogWinView->setWordWrap(false);
    lb_LogWinView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lb_LogWinView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lb_LogWinView->setStyleSheet("QListView { color: black; }");
    // Long lines are shown whole, with a horizontal scroll bar: every item is as wide as the
    // widest line, which the lines keep measured as they grow.
    lines_ = new TRunLogLines(this);
    lb_LogWinView->setModel(lines_);
    lb_LogWinView->setItemDelegate(new TRunLogDelegate(*lines_, lb_LogWinView));
    lb_LogWinView->setUniformItemSizes(true);
    {
        // The room an item leaves beside its text, as the style lays items out.
        QStyleOptionViewItem opt;
        opt.initFrom(lb_LogWinView);
        opt.font = lb_LogWinView->font();
        opt.features = QStyleOptionViewItem::HasDisplay;
        opt.text = QStringLiteral("x");
        const QSize probe = lb_LogWinView->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), lb_LogWinView);
        // The padding is the style's item width for one "x" minus that character's advance. A 26
        // px probe and an 8 px advance hand 18 px to the lines model with the font. It is clamped
        // at zero.
        lines_->SetFont(lb_LogWinView->font(), std::max(0, probe.width() - QFontMetrics(opt.font).horizontalAdvance(opt.text)));
    }

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFixedHeight(21);
    edt_LogWinInput = new QLineEdit(Panel1);
    edt_LogWinInput->setObjectName("edt_LogWinInput");
    // The filter sees key presses before the line edit does, so Enter, Esc and other keys can go
    // to the child instead.
    edt_LogWinInput->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lb_LogWinView, 1);
    layout->addWidget(Panel1);
    // Focusing the dialog focuses the input box, so typed keys always reach the filter.
    setFocusProxy(edt_LogWinInput);

    redirector_ = std::make_unique<TRedirector>(caller_);
    redirector_->SetTerminateOnDestroy(true);
    redirector_->OnStdOut = [this](TRedirector&, const std::uint8_t* b, std::size_t n) { DataHandler(b, n); };
    // Compilers here write their errors to standard error: it is shown like the rest, and in
    // the order written, so it shares the output pipe.
    redirector_->SetStdErrIntoStdOut(true);
    redirector_->OnTerminate = [this](TRedirector&) { EndHandler(); };
}

Tfrm_TolvRunLogWin::~Tfrm_TolvRunLogWin() = default;

int Tfrm_TolvRunLogWin::ShowModalRun()
{
    // Set before exec so that the first showEvent, and only that one, starts a run.
    runPending_ = true;
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return exec();
}

void Tfrm_TolvRunLogWin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    edt_LogWinInput->setFocus();
    // One run per OK, however often the window is shown or activated.
    if (runPending_) {
        runPending_ = false;
        // Deferred to the event loop, so the run starts after the show has finished and exec is
        // running.
        QTimer::singleShot(0, this, [this] { StartRun(); });
    }
}

void Tfrm_TolvRunLogWin::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Panel1 has no layout, so the input box is stretched to the panel by hand on each resize.
    edt_LogWinInput->setGeometry(0, 0, Panel1->width(), Panel1->height());
}

void Tfrm_TolvRunLogWin::ReportError(const std::string& text)
{
    Prompts().beep();
    Prompts().message(kAppTitle, text, plat::PromptIcon::Error);
}

void Tfrm_TolvRunLogWin::StartRun()
{
    // A second call while the batch or a typed command still runs does nothing.
    if (redirector_->IsActive())
        return;
    log_.Clear();
    lines_->Clear();
    // An empty work folder falls back to the program folder, both for the batch's directory and
    // for the log.
    std::string folder = values_.workFolder.empty() ? values_.programFolder : values_.workFolder;
    try {
        // Quoted so that a batch path with blanks stays one word of the command line.
        redirector_->SetCommandLine("\"" + values_.batchFile + "\"");
        redirector_->SetCurrentDirectory(folder);
        redirector_->Execute();
    } catch (const std::exception& e) {
        ReportError(e.what());
        // The program ends: the main window closes once this window is gone.
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Any older log in the folder is removed whether or not logging is on. The error code swallows
    // failures, so a missing file is no error.
    fs::path logPath = plat::fixedFileIn(folder, kLogFileName);
    std::error_code ec;
    fs::remove(logPath, ec);
    if (values_.logFlag) {
        logPath = fs::path(folder) / kLogFileName;
        // Clears failure flags left by an earlier open, so the new open's result alone decides.
        logFile_.clear();
        logFile_.open(logPath, std::ios::binary | std::ios::trunc);
        if (!logFile_) {
            // errno is read at once, before the beep and the message box can overwrite it.
            int err = errno;
            Prompts().beep();
            Prompts().message(kAppTitle,
                             std::string("Unable to create file TOLVBUILD.LOG\rNo log file of this Build will be saved.\r") +
                                 std::strerror(err),
                             plat::PromptIcon::Warning);
            // values_ is the model's shared values, so the main window also sees logging turned
            // off, and FormClose writes nothing.
            values_.logFlag = false;
        }
    }
}

void Tfrm_TolvRunLogWin::StartCommand(const std::string& commandLine)
{
    try {
        redirector_->SetCommandLine(commandLine);
        redirector_->Execute();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

void Tfrm_TolvRunLogWin::DataHandler(const std::uint8_t* buffer, std::size_t count)
{
    AppendOutput(ChunkText(buffer, count));
}

void Tfrm_TolvRunLogWin::AppendOutput(const std::string& text)
{
    // Any new output empties the input box.
    edt_LogWinInput->clear();
    const int before = lines_->rowCount();
    log_.AppendOutput(text);
    // Only the last line and the new ones change.
    lines_->Update(log_, before > 0 ? before - 1 : 0);
    lb_LogWinView->setCurrentIndex(lines_->index(lines_->rowCount() - 1));
    lb_LogWinView->scrollToBottom();
}

void Tfrm_TolvRunLogWin::EndHandler()
{
    // The redirector's error text is framed by line breaks, so it starts and ends a line of its
    // own.
    if (!redirector_->LastError().empty())
        AppendOutput("\r\n" + redirector_->LastError() + "\r\n");
    // The close runs after the end handling has finished, when no child counts as running.
    // While the close warning is up, its own close handling finishes once it is answered.
    QTimer::singleShot(0, this, [this] {
        if (!warningUp_)
            FormClose();
    });
}

void Tfrm_TolvRunLogWin::closeEvent(QCloseEvent* e)
{
    // The event is always refused; FormClose decides, and it ends the dialog through done() when
    // closing is allowed.
    e->ignore();
    FormClose();
}

void Tfrm_TolvRunLogWin::reject()
{
    // Esc and other reject paths go through the same guard as a window close.
    FormClose();
}

void Tfrm_TolvRunLogWin::FormClose()
{
    // A queued close arriving after the dialog has already ended does nothing.
    if (!isVisible())
        return;
    // The warning box runs a nested event loop, where another close or the end handler's queued
    // close can re-enter here.
    if (warningUp_)
        return;
    if (redirector_->IsActive()) {
        // Asks the child to end with code 3; the tests read that back as its exit code.
        redirector_->Terminate(3);
        Prompts().beep();
        warningUp_ = true;
        // While this blocks, the child's end can arrive. EndHandler then leaves closing to the
        // check below, through warningUp_.
        Prompts().message(kAppTitle, "Sorry, process is not yet finished.\rCan not close this window on an active process.",
                         plat::PromptIcon::Warning);
        warningUp_ = false;
        // Still running: its end closes the window. Ended while the warning was up: close now.
        if (redirector_->IsActive() || !isVisible())
            return;
    }
    if (values_.logFlag && logFile_.is_open()) {
        // The whole log text is written once, at close, not as output arrives.
        std::string text = log_.LogText();
        logFile_.write(text.data(), static_cast<std::streamsize>(text.size()));
        logFile_.flush();
        // Checked after the flush, so a failed buffered write is caught before closing.
        bool failed = !logFile_;
        logFile_.close();
        if (failed)
            Prompts().message(kAppTitle, "Unable to write file TOLVBUILD.LOG", plat::PromptIcon::Warning);
    }
    QDialog::done(QDialog::Accepted);
}

bool Tfrm_TolvRunLogWin::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edt_LogWinInput && e->type() == QEvent::KeyPress)
        return edt_LogWinInputKeyPress(static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(watched, e);
}

bool Tfrm_TolvRunLogWin::edt_LogWinInputKeyPress(QKeyEvent* key)
{
    // Both the main Return key and the keypad Enter count.
    bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    bool esc = key->key() == Qt::Key_Escape;
    if (redirector_->IsActive()) {
        std::string ch;
        if (enter)
            ch = "\n"; // Enter gives a line feed, as a terminal hands it to a program
        else if (esc)
            ch = "\x1b";
        else if (key->key() == Qt::Key_Backspace)
            ch = "\b";
        else
            ch = key->text().toLocal8Bit().toStdString();
        if (!ch.empty()) {
            try {
                redirector_->SendText(ch);
            } catch (const std::exception& ex) {
                ReportError(ex.what());
            }
        }
        if (enter) {
            edt_LogWinInput->clear();
            // Enter is consumed, so neither the line edit nor the dialog's default button acts on
            // it.
            return true;
        }
        return esc; // Esc must not reach the window: it would try to close it
    }
    // Ctrl+X only counts while nothing runs; it empties the box like Esc.
    bool ctrlX = key->key() == Qt::Key_X && (key->modifiers() & Qt::ControlModifier);
    if (enter) {
        // The typed line is read before the box is emptied, then run in the current directory set
        // by the last StartRun.
        std::string cmd = edt_LogWinInput->text().toLocal8Bit().toStdString();
        edt_LogWinInput->clear();
        StartCommand(cmd);
        return true;
    }
    if (esc || ctrlX) {
        edt_LogWinInput->clear();
        return true;
    }
    // Other keys edit the box as usual.
    return false;
}

} // namespace tolvh2
