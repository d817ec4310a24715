/*
 * Runs a level build for the current game. mBuildClick reads the game's ini section. Without
 * tolvbuild it shows TFBuild, whose text box lists the build script lines with macros filled in
 * from the export file name. With tolvbuild it exports the map and starts the TolvBuild executable
 * with arguments from the setup command line. On ok, TFBuild exports the map through
 * env.exportMap, warns when textures are empty, writes the edited lines as a batch file in the
 * program folder and runs it through batrun, either with env.start or in a visible console.
 * Messages go to env.prompts when present and are dropped otherwise.
 */
#include "level-editor/gui/build.h"

#include "level-editor/common/vcore/textfile.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/strings.h"

#include "platform/qt/batch_console.h"
#include "platform/qt/desktop.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

const char* const kTextureWarning =
    "Warning: your textures and/or palette file are configured incorrectly for this game engine.\r"
    "You will not be able to construct levels correctly. To configure textures and\r"
    "palette, select the \"texture\" tab from the \"Game Setup\" menu.";

// argv[0] is the program and the rest are its arguments; the process runs on its own in dir, and
// false means argv was empty or the start failed.
bool StartDetached(const std::vector<std::string>& argv, const fs::path& dir)
{
    if (argv.empty())
        return false;
    QStringList args;
    for (std::size_t i = 1; i < argv.size(); ++i)
        args << QString::fromStdString(argv[i]);
    return QProcess::startDetached(QString::fromStdString(argv[0]), args, QString::fromStdString(dir.string()));
}

bool ShowVantorHelp(plat::UserPrompts* prompts, const std::string& caption)
{
    // The help folder and file name are matched ignoring case; the failure text is shown only when
    // prompts exist, and true means the help file opened.
    const fs::path dir = plat::resolveCaseInsensitive(plat::programDir() / "help");
    const std::optional<std::string> failure = plat::openHelpFile(plat::fixedFileIn(dir, "Vantor.Hlp").string());
    if (failure && prompts)
        prompts->message(caption, *failure, plat::PromptIcon::Warning);
    return !failure;
}

namespace {

// An empty env.start falls back to StartDetached.
TProgramStarter starterOf(const TBuildEnv& env) { return env.start ? env.start : TProgramStarter(StartDetached); }

void tell(const TBuildEnv& env, const std::string& text, plat::PromptIcon icon = plat::PromptIcon::Error)
{
    if (env.prompts)
        env.prompts->message("Vantor", text, icon);
}

} // namespace

TFBuild::TFBuild(TBuildEnv& env, QWidget* parent) : QDialog(parent), env_(env)
{
    setObjectName("FBuild");
    setWindowTitle("build options");

    auto* gbFile = new QGroupBox("export name...", this);
    tbFile = new QLineEdit(gbFile);
    tbFile->setObjectName("tbFile");
    cbBrowse = new QPushButton("...", gbFile);
    cbBrowse->setObjectName("cbBrowse");
    cbBrowse->setFixedWidth(28);
    cbVisExp = new QCheckBox("export visible only", gbFile);
    cbVisExp->setObjectName("cbVisExp");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(tbFile);
    fileRow->addWidget(cbBrowse);
    auto* gbLayout = new QVBoxLayout(gbFile);
    gbLayout->addLayout(fileRow);
    gbLayout->addWidget(cbVisExp);

    meBuild = new QPlainTextEdit(this);
    meBuild->setObjectName("meBuild");
    meBuild->setLineWrapMode(QPlainTextEdit::NoWrap);
    meBuild->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meBuild->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meBuild->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    cbCancel = new QPushButton("cancel", this);
    cbCancel->setObjectName("cbCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbFile);
    layout->addWidget(meBuild, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    connect(cbBrowse, &QPushButton::clicked, this, &TFBuild::cbBrowseClick);
    connect(cbOk, &QPushButton::clicked, this, &TFBuild::cbOkClick);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormActivate();
}

void TFBuild::FormActivate()
{
    tbFile->setText(QString::fromStdString(env_.exportFile));
    const std::string section = GameSection(env_.game);
    // A missing ini and a false visonlyexport both leave the check box cleared.
    cbVisExp->setChecked(env_.ini && env_.ini->readBool(section, "visonlyexport", false));
    std::vector<std::string> lines;
    bool expanded = true;
    if (env_.ini) {
        // The macros use the export name that is in the box when FormActivate runs.
        ReadBuildLines(*env_.ini, lines, env_.game);
        try {
            ExpandBuildMacros(ComputeBuildMacros(*env_.ini, env_.game, tbFile->text().toStdString(),
                                                 env_.programDir),
                              lines);
        } catch (const std::exception& e) {
            // A script whose macros could not be filled in must not run.
            expanded = false;
            tell(env_, e.what());
        }
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    meBuild->setPlainText(QString::fromStdString(text));
    // Scrolling back to the top left shows the script from its first column and line.
    meBuild->verticalScrollBar()->setValue(0);
    meBuild->horizontalScrollBar()->setValue(0);
    cbOk->setEnabled(expanded);
}

void TFBuild::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowVantorHelp(env_.prompts, "build options");
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFBuild::cbBrowseClick()
{
    // Without prompts the browse button does nothing.
    if (!env_.prompts)
        return;
    const std::string current = tbFile->text().toStdString();
    auto chosen = env_.prompts->chooseSaveFile("Choose Level to Build", "MAP Files (*.MAP)|*.MAP",
                                               plat::extractFilePath(current), plat::extractFileName(current));
    if (chosen)
        tbFile->setText(QString::fromStdString(*chosen));
}

bool TFBuild::PrepareBuild()
{
    if (!env_.exportMap)
        return false;
    return env_.exportMap(cbVisExp->isChecked());
}

bool TFBuild::WriteBatch()
{
    // The script that runs is the text as the user edited it in the box, split into lines and put
    // into batch form.
    const std::string text = BatchText(SplitLines(meBuild->toPlainText().toStdString()));
    try {
        WriteBatchFile(env_.programDir, text);
    } catch (const std::exception& e) {
        tell(env_, e.what());
        return false;
    }
    // An empty env.batrun means the batrun helper in the program folder.
    const fs::path batrun = env_.batrun.empty() ? plat::programDir() / "batrun" : env_.batrun;
    // A given starter replaces the visible console, and a false result from it is reported as a
    // failure to run.
    if (env_.start) {
        if (!env_.start(BatchCommand(batrun, env_.terminal), env_.programDir)) {
            tell(env_, "Unable to run " + batrun.string() + " " + kBatchFileName);
            return false;
        }
        return true;
    }
    // The compilers' output, a missing compiler and "pause" must be seen: a terminal window,
    // or the suite's own console beside the editor.
    const plat::BatchRun run = plat::runBatchVisibly(batrun, kBatchFileName, env_.programDir, parentWidget());
    if (!run.started) {
        tell(env_, run.error.empty() ? "Unable to run " + batrun.string() + " " + kBatchFileName : run.error);
        return false;
    }
    return true;
}

void TFBuild::cbOkClick()
{
    // A failed export disables ok and leaves the dialog open, so no batch is written for a map
    // that was not exported.
    if (!PrepareBuild()) {
        cbOk->setEnabled(false);
        return;
    }
    if (env_.texturesEmpty && env_.texturesEmpty())
        tell(env_, kTextureWarning, plat::PromptIcon::Warning);
    // The dialog is accepted even when writing or running the batch failed; that error has already
    // been told.
    WriteBatch();
    accept();
}

void mBuildClick(TBuildEnv& env, QWidget* parent)
{
    if (!env.ini)
        return;
    const std::string section = GameSection(env.game);
    // Without tolvbuild, the script dialog handles both the export and the run itself.
    if (!env.ini->readBool(section, "tolvbuild", false)) {
        TFBuild dialog(env, parent);
        dialog.exec();
        return;
    }
    // Here the export uses the saved visonlyexport setting, and a failed or absent export stops
    // before the tool is checked.
    if (!env.exportMap || !env.exportMap(env.ini->readBool(section, "visonlyexport", false)))
        return;
    const std::string tool = ProgramFile(env.ini->readString(section, "TOLVEXE", ""));
    std::error_code ec;
    // The tool path must name an existing regular file; the error_code keeps the check from
    // throwing.
    if (tool.empty() || !fs::is_regular_file(tool, ec)) {
        tell(env, "The TolvBuild executable for this game under \rGame Setup is invalid.");
        return;
    }
    std::vector<std::string> argv{tool};
    try {
        // The macros here come from env.exportFile; a macro error is told and nothing starts.
        TBuildMacros macros = ComputeBuildMacros(*env.ini, env.game, env.exportFile, env.programDir);
        for (std::string& a : TolvArguments(env.ini->readString("setup", "TolvCmdLine", kDefaultTolvCmdLine), macros))
            argv.push_back(std::move(a));
    } catch (const std::exception& e) {
        tell(env, e.what());
        return;
    }
    if (!starterOf(env)(argv, env.programDir))
        tell(env, "Unable to start " + tool);
}

} // namespace vantor
