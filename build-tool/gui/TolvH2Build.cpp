/*
 * Drives one build session from the main window: the constructor lays out the controls and the
 * menu, the first show loads the folders, stored settings and command line into the model and
 * shows them, and control changes are read back into the model's switches. OK validates, saves the
 * settings, writes the batch file and runs it in one of three ways: in a text editor when
 * debugging, in a detached terminal in console mode, or in the run log dialog. The dialogs arrive
 * through SetForms and may be null, and every prompt goes through Prompts(), which prefers
 * injected prompts over the window's own. updating_ keeps control signals from writing back while
 * UpdateControls fills the controls.
 */
#include "build-tool/gui/TolvH2Build.h"

#include "build-tool/gui/About.h"
#include "build-tool/Console.h"
#include "build-tool/gui/SelPath.h"
#include "build-tool/gui/SetOpts.h"
#include "build-tool/gui/TolvRun.h"
#include "build-tool/TolvTools.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/qt/desktop.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

namespace tolvh2 {

namespace {

// The local 8-bit conversion matches the one the options dialog uses for writing strings back into
// the model.
QString q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

// The new vertical layout becomes the box's own layout; the VIS box relies on this when it casts
// layout() back to QVBoxLayout to add its slider and label.
QComboBox* combo(QGroupBox* box, const char* name, QStringList items, const char* hint)
{
    auto* c = new QComboBox(box);
    c->setObjectName(name);
    c->addItems(items);
    c->setToolTip(hint);
    auto* l = new QVBoxLayout(box);
    l->addWidget(c);
    return c;
}

} // namespace

void SetApplicationNames()
{
    QApplication::setApplicationName("Tolv Build for Hexen2");
    // No display name: Qt would add it to every title that does not end with it, and the
    // program's titles differ ("Tolv Build for Hexen2®" on the main window, "Tolv Build for
    // Hexen2" on its messages), so one of them would show the name twice.
}

Tfrm_Main::Tfrm_Main(QWidget* parent) : QMainWindow(parent), ownPrompts_(this)
{
    setObjectName("frm_Main");
    setWindowTitle(QString::fromUtf8(kMainCaption));
    // Fixed size, no title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* grid = new QGridLayout(central);

    GroupBox1 = new QGroupBox(" &Map Name for input ", central);
    GroupBox1->setObjectName("GroupBox1");
    edt_MapName = new QLineEdit(GroupBox1);
    edt_MapName->setObjectName("edt_MapName");
    // Read-only: the map name and game path change only through the select buttons, and
    // UpdateControls rewrites both.
    edt_MapName->setReadOnly(true);
    edt_MapName->setToolTip("This is the name of the already exported file to compile into a BSP for playing.");
    edt_MapName->setMinimumWidth(360);
    btn_MapFileSelect = new QPushButton("...", GroupBox1);
    btn_MapFileSelect->setObjectName("btn_MapFileSelect");
    btn_MapFileSelect->setToolTip("Click here for a File Open window");
    btn_MapFileSelect->setFixedWidth(30);
    auto* l1 = new QHBoxLayout(GroupBox1);
    l1->addWidget(edt_MapName);
    l1->addWidget(btn_MapFileSelect);
    grid->addWidget(GroupBox1, 0, 0, 1, 3);

    GroupBox3 = new QGroupBox(" &Game Path for output ", central);
    GroupBox3->setObjectName("GroupBox3");
    edt_GamePath = new QLineEdit(GroupBox3);
    edt_GamePath->setObjectName("edt_GamePath");
    edt_GamePath->setReadOnly(true);
    edt_GamePath->setToolTip("This is where the output files go to be played");
    btn_GamePathSelect = new QPushButton("...", GroupBox3);
    btn_GamePathSelect->setObjectName("btn_GamePathSelect");
    btn_GamePathSelect->setToolTip("Click here for a File Open window");
    btn_GamePathSelect->setFixedWidth(30);
    chkb_GameOpt = new QCheckBox("Include: -GAME option", GroupBox3);
    chkb_GameOpt->setObjectName("chkb_GameOpt");
    chkb_GameOpt->setToolTip("Enable GAME option on Hexen2 command line");
    auto* l3 = new QGridLayout(GroupBox3);
    l3->addWidget(edt_GamePath, 0, 0);
    l3->addWidget(btn_GamePathSelect, 0, 1);
    l3->addWidget(chkb_GameOpt, 1, 0, 1, 2);
    grid->addWidget(GroupBox3, 1, 0, 1, 3);

    GroupBox_BSP = new QGroupBox(" &qBSP ", central);
    GroupBox_BSP->setObjectName("GroupBox_BSP");
    // Item order is the mode number: UpdateControls sets currentIndex from the mode and
    // ReadControls stores currentIndex back, so index 0 is always "Don't Compile" and reordering
    // items changes what a stored mode means.
    cb_BSP = combo(GroupBox_BSP, "cb_BSP", {"Don't Compile", "Compile Entities Only", "Full/Normal Compile"},
                   "Set level of qBSP compiling desired");
    GroupBox_LIGHT = new QGroupBox(" &Light ", central);
    GroupBox_LIGHT->setObjectName("GroupBox_LIGHT");
    cb_LIGHT = combo(GroupBox_LIGHT, "cb_LIGHT", {"Don't Compile", "Normal Compile", "Extra/Final Compile"},
                     "Set level of LIGHT compiling desired");
    GroupBox_VIS = new QGroupBox(" &VIS ", central);
    GroupBox_VIS->setObjectName("GroupBox_VIS");
    cb_VIS = combo(GroupBox_VIS, "cb_VIS", {"Don't Compile", "Fast/Trial Compile", "Full/Normal Compile"},
                   "Set type of VIS compiling desired");
    trkbar_VISLVL = new QSlider(Qt::Horizontal, GroupBox_VIS);
    trkbar_VISLVL->setObjectName("trkbar_VISLVL");
    // Limits visLevel to 1..4; QSlider clamps a stored value outside this range when
    // UpdateControls sets it.
    trkbar_VISLVL->setRange(1, 4);
    trkbar_VISLVL->setTickInterval(1);
    trkbar_VISLVL->setTickPosition(QSlider::TicksBelow);
    trkbar_VISLVL->setPageStep(1);
    trkbar_VISLVL->setToolTip("Set Level of VIS processing desired");
    lbl_VISLVL = new QLabel("Level: 1", GroupBox_VIS);
    lbl_VISLVL->setObjectName("lbl_VISLVL");
    // Valid only because combo() installed a QVBoxLayout on this box.
    static_cast<QVBoxLayout*>(GroupBox_VIS->layout())->addWidget(trkbar_VISLVL);
    static_cast<QVBoxLayout*>(GroupBox_VIS->layout())->addWidget(lbl_VISLVL);
    grid->addWidget(GroupBox_BSP, 2, 0, Qt::AlignTop);
    grid->addWidget(GroupBox_LIGHT, 2, 1, Qt::AlignTop);
    grid->addWidget(GroupBox_VIS, 2, 2);

    chk_Pause = new QCheckBox("&Pause after build", central);
    chk_Pause->setObjectName("chk_Pause");
    chk_Pause->setToolTip("Pause the build script so you can view messages");
    // These initial checks last only until UpdateControls at the end of the constructor sets them
    // from the model.
    chk_Pause->setChecked(true);
    chk_RunGame = new QCheckBox("&Run Hexen2 after build", central);
    chk_RunGame->setObjectName("chk_RunGame");
    chk_RunGame->setToolTip("Launch the game after building is complete");
    chk_RunGame->setChecked(true);
    grid->addWidget(chk_Pause, 3, 0);
    grid->addWidget(chk_RunGame, 4, 0);

    btn_OK = new QPushButton("&OK", central);
    btn_OK->setObjectName("btn_OK");
    btn_OK->setToolTip("Perform the above commands");
    btn_OK->setDefault(true);
    btn_OK->setAutoDefault(true);
    btn_Cancel = new QPushButton("&Cancel", central);
    btn_Cancel->setObjectName("btn_Cancel");
    btn_Cancel->setToolTip("Abandon this whole process");
    grid->addWidget(btn_OK, 3, 2);
    grid->addWidget(btn_Cancel, 4, 2);

    // Menu.
    QMenu* configure = menuBar()->addMenu("C&onfigure");
    QMenu* select = configure->addMenu("&Select Files");
    SetQuakeEXE1 = select->addAction("Set Hexen2 EXE", this, &Tfrm_Main::SetQuakeEXE1Click);
    SetBSPTool1 = select->addAction("Set BSP Tool", this, &Tfrm_Main::SetBSPTool1Click);
    SetLIGHTTool1 = select->addAction("Set LIGHT Tool", this, &Tfrm_Main::SetLIGHTTool1Click);
    SetVISTool1 = select->addAction("Set VIS Tool", this, &Tfrm_Main::SetVISTool1Click);
    SetOptions1 = configure->addAction("Set Options", this, &Tfrm_Main::SetOptions1Click);
    configure->addSeparator();
    Logtofile1 = configure->addAction("Log to file", this, &Tfrm_Main::Logtofile1Click);
    ConsoleMode1 = configure->addAction("Console Mode", this, &Tfrm_Main::ConsoleMode1Click);
    ErrorChecking1 = configure->addAction("ErrorChecking", this, &Tfrm_Main::ErrorChecking1Click);
    configure->addSeparator();
    Debug1 = configure->addAction("Debug", this, &Tfrm_Main::Debug1Click);
    // Checkable, so Qt flips the check before the triggered handler runs, and each handler sees
    // the new state.
    for (QAction* a : {Logtofile1, ConsoleMode1, ErrorChecking1, Debug1})
        a->setCheckable(true);
    QMenu* help = menuBar()->addMenu("&Help");
    About1 = help->addAction("&About", this, &Tfrm_Main::About1Click);
    help->addSeparator();
    Help2 = help->addAction("&Help", this, &Tfrm_Main::Help2Click);
    SetQuakeEXE1->setObjectName("SetQuakeEXE1");
    SetBSPTool1->setObjectName("SetBSPTool1");
    SetLIGHTTool1->setObjectName("SetLIGHTTool1");
    SetVISTool1->setObjectName("SetVISTool1");
    SetOptions1->setObjectName("SetOptions1");
    Logtofile1->setObjectName("Logtofile1");
    ConsoleMode1->setObjectName("ConsoleMode1");
    ErrorChecking1->setObjectName("ErrorChecking1");
    Debug1->setObjectName("Debug1");
    About1->setObjectName("About1");
    Help2->setObjectName("Help2");

    // A focused button takes Enter; elsewhere Enter means OK.
    for (QPushButton* b : {btn_Cancel, btn_MapFileSelect, btn_GamePathSelect})
        b->setAutoDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Main::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Main::btn_CancelClick);
    connect(btn_MapFileSelect, &QPushButton::clicked, this, &Tfrm_Main::btn_MapFileSelectClick);
    connect(btn_GamePathSelect, &QPushButton::clicked, this, &Tfrm_Main::btn_GamePathSelectClick);
    connect(trkbar_VISLVL, &QSlider::valueChanged, this, &Tfrm_Main::trkbar_VISLVLChange);
    // These also fire while UpdateControls sets the controls; ReadControls ignores them then
    // through updating_.
    for (QComboBox* c : {cb_BSP, cb_LIGHT, cb_VIS})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ReadControls(); });
    for (QCheckBox* c : {chk_Pause, chk_RunGame, chkb_GameOpt})
        connect(c, &QCheckBox::toggled, this, [this] { ReadControls(); });

    UpdateControls();
    // The size is fixed from the controls as filled now; longer text set later does not resize the
    // window.
    setFixedSize(sizeHint());
    // Centres the window on the primary screen's available area, and stays where it is if there is
    // no screen.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

Tfrm_Main::~Tfrm_Main() = default;

// Not owned; any of them may be null, and the handlers that open a dialog skip a null one.
void Tfrm_Main::SetForms(Tfrm_About* about, Tfrm_TolvRunLogWin* run, Tfrm_SelectPath* path, Tfrm_SetOpts* opts)
{
    about_ = about;
    run_ = run;
    path_ = path;
    opts_ = opts;
}

void Tfrm_Main::UpdateControls()
{
    // Without this flag, setting cb_BSP would emit currentIndexChanged, and ReadControls would
    // copy cb_LIGHT's old index into lightMode before the next line set it.
    updating_ = true;
    const TBuildSwitches& s = model_.switches;
    edt_MapName->setText(q(model_.values.mapFile));
    edt_GamePath->setText(q(model_.values.outputDir));
    // Ampersands are doubled so the caption shows them as text instead of taking them as a
    // mnemonic marker.
    chkb_GameOpt->setText(q(model_.gameOptCaption).replace("&", "&&"));
    chkb_GameOpt->setChecked(s.gameOpt);
    cb_BSP->setCurrentIndex(s.bspMode);
    cb_LIGHT->setCurrentIndex(s.lightMode);
    cb_VIS->setCurrentIndex(s.visMode);
    trkbar_VISLVL->setValue(s.visLevel);
    chk_Pause->setChecked(s.pause);
    chk_RunGame->setChecked(s.runGame);
    Logtofile1->setChecked(s.logToFile);
    ConsoleMode1->setChecked(s.consoleMode);
    ErrorChecking1->setChecked(s.errorChecking);
    Debug1->setChecked(s.debug);
    updating_ = false;
}

// Copies only the switches that controls own; the menu switches are set by their own handlers.
void Tfrm_Main::ReadControls()
{
    if (updating_)
        return;
    TBuildSwitches& s = model_.switches;
    s.bspMode = cb_BSP->currentIndex();
    s.lightMode = cb_LIGHT->currentIndex();
    s.visMode = cb_VIS->currentIndex();
    s.visLevel = trkbar_VISLVL->value();
    s.pause = chk_Pause->isChecked();
    s.runGame = chk_RunGame->isChecked();
    s.gameOpt = chkb_GameOpt->isChecked();
}

void Tfrm_Main::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    FormActivate();
}

void Tfrm_Main::FormActivate()
{
    // Later activations (back from a dialog or a message box) change nothing.
    if (activated_)
        return;
    activated_ = true;
    // Both folders lose their trailing slash and are set before LoadSettings runs.
    model_.values.programFolder = plat::excludeTrailingSlash(plat::programDir().string());
    model_.values.workFolder = plat::excludeTrailingSlash(plat::writableProgramDir().string());
    model_.LoadSettings();
    // Argument 0 is the program itself, so only the rest is parsed, and nothing is parsed when the
    // program name is the only argument.
    if (model_.commandLine.size() > 1)
        model_.ParseCommandLine({model_.commandLine.begin() + 1, model_.commandLine.end()});
    UpdateControls();
    // Called directly because setValue emits no valueChanged when the stored level equals the
    // slider's current value of 1, which would leave the label unrefreshed.
    trkbar_VISLVLChange();
}

// Only keys that the focused widget leaves unhandled arrive here, so a focused auto-default button
// still takes Enter itself.
void Tfrm_Main::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        btn_CancelClick();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btn_OKClick();
        return;
    }
    if (e->key() == Qt::Key_F1) {
        ShowHelp(Prompts(), 1);
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void Tfrm_Main::closeEvent(QCloseEvent* e)
{
    QMainWindow::closeEvent(e);
    // Quits only for an accepted close with the flag set; with the flag off, closing the window
    // leaves the event loop running.
    if (e->isAccepted() && quitOnClose_)
        QCoreApplication::quit();
}

void Tfrm_Main::trkbar_VISLVLChange()
{
    lbl_VISLVL->setText(QString("Level: %1").arg(trkbar_VISLVL->value()));
    ReadControls();
}

void Tfrm_Main::btn_MapFileSelectClick()
{
    // The edit changes only when the model reports a choice; the current folder goes back to the
    // program folder either way.
    if (model_.SelectMapFile(Prompts()))
        edt_MapName->setText(q(model_.values.mapFile));
    model_.ChDirToProgramFolder(Prompts());
}

void Tfrm_Main::btn_GamePathSelectClick()
{
    // After the path dialog is accepted, the model's game option is updated before the refresh, so
    // the caption and path shown match it.
    if (path_ && path_->exec() == QDialog::Accepted) {
        model_.UpdateGameOption();
        UpdateControls();
    }
    model_.ChDirToProgramFolder(Prompts());
}

void Tfrm_Main::SetQuakeEXE1Click() { model_.SelectGameExe(Prompts()); }
void Tfrm_Main::SetBSPTool1Click() { model_.SelectBspTool(Prompts()); }
void Tfrm_Main::SetLIGHTTool1Click() { model_.SelectLightTool(Prompts()); }
void Tfrm_Main::SetVISTool1Click() { model_.SelectVisTool(Prompts()); }

void Tfrm_Main::SetOptions1Click()
{
    if (opts_)
        opts_->exec();
}

void Tfrm_Main::Logtofile1Click()
{
    // The action has toggled its own check already; the model keeps the two modes apart.
    model_.switches.logToFile = !Logtofile1->isChecked();
    model_.ToggleLogToFile();
    UpdateControls();
}

void Tfrm_Main::ConsoleMode1Click()
{
    model_.switches.consoleMode = !ConsoleMode1->isChecked();
    model_.ToggleConsoleMode();
    UpdateControls();
}

// These two switches take the new check state directly, with no model step.
void Tfrm_Main::ErrorChecking1Click() { model_.switches.errorChecking = ErrorChecking1->isChecked(); }
void Tfrm_Main::Debug1Click() { model_.switches.debug = Debug1->isChecked(); }

void Tfrm_Main::About1Click()
{
    if (about_)
        about_->exec();
}

void Tfrm_Main::Help2Click() { ShowHelp(Prompts(), 1); }

// close() goes through closeEvent, so Cancel and Esc can end the program.
void Tfrm_Main::btn_CancelClick() { close(); }

void Tfrm_Main::btn_OKClick()
{
    // The switches are read again here so OK uses what the controls show; if validation fails,
    // nothing is saved or written and the window just closes.
    ReadControls();
    plat::UserPrompts& prompts = Prompts();
    if (model_.ValidateSettings(prompts)) {
        UpdateControls();
        try {
            // A failed save only warns; the batch file is still written and run.
            model_.SaveSettings();
        } catch (const std::exception& e) {
            ShowWarning(prompts, std::string("Unable to save the settings.\r") + e.what());
        }
        // The current folder is reset before writing the batch file and again afterwards, whatever
        // the write's outcome.
        model_.ChDirToProgramFolder(prompts);
        bool written = false;
        try {
            model_.WriteBatchFile();
            written = true;
        } catch (const BatchError& e) {
            prompts.beep();
            prompts.message(kAppTitle, std::string("Can not Build the map.\r") + e.what(), plat::PromptIcon::Error);
        } catch (const std::exception& e) {
            prompts.beep();
            prompts.message(kAppTitle,
                            std::string("Unable to create file TOLVBUILD.BAT\rCan not Build the map. Program aborting.\r") +
                                e.what(),
                            plat::PromptIcon::Error);
        }
        model_.ChDirToProgramFolder(prompts);
        // The batch runs only after a complete write, and the window closes in every case.
        if (written)
            RunBatch();
    }
    close();
}

void Tfrm_Main::RunBatch()
{
    // Debug takes precedence over console mode; the run log dialog is used only when neither is
    // set and the dialog exists.
    if (model_.switches.debug) {
        if (!plat::openInTextEditor(model_.values.batchFile))
            ShowWarning(Prompts(), "Can not open the batch file in a text editor: " +
                                       plat::openDocumentFailure(model_.values.batchFile) + ".\r" +
                                       model_.values.batchFile);
    } else if (model_.switches.consoleMode) {
        RunInConsole();
    } else if (run_) {
        run_->ShowModalRun();
    }
}

void Tfrm_Main::RunInConsole()
{
    std::vector<std::string> argv;
    try {
        // The quotes keep the batch path as one argument even when it contains spaces; if
        // splitting throws, the user is warned and nothing starts.
        argv = CommandLineToArgv("\"" + model_.values.batchFile + "\"");
    } catch (const std::exception& e) {
        ShowWarning(Prompts(), e.what());
        return;
    }
    std::vector<std::string> term = BatchTerminalCommand(argv);
    // An empty command means no terminal program was found; the warning lists the candidate names
    // joined with ", " and gives the batch file's path.
    if (term.empty()) {
        std::string names;
        for (const auto& n : TerminalNames())
            names += (names.empty() ? "" : ", ") + n;
        ShowWarning(Prompts(), "No terminal window program was found on PATH (" + names +
                                   ").\rThe batch file was written to\r" + model_.values.batchFile);
        return;
    }
    QStringList args;
    // term[0] is the program to start; the rest are its arguments.
    for (std::size_t i = 1; i < term.size(); ++i)
        args << q(term[i]);
    // The terminal starts in the work folder, or in the program folder when the work folder is
    // empty.
    std::string folder = model_.values.workFolder.empty() ? model_.values.programFolder : model_.values.workFolder;
    // Started detached, so the terminal outlives this window; a failed start only warns.
    if (!QProcess::startDetached(q(term[0]), args, q(folder)))
        ShowWarning(Prompts(), "Can not start the terminal window program\r" + term[0]);
}

} // namespace tolvh2
