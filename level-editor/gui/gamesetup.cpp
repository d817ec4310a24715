/*
 * Builds the game setup dialog in code and binds its fields to one game section of the settings at
 * a time. LoadGame fills every widget from ReadGameSettings while loading_ is set, so the change
 * handlers do not mark the game modified. fieldsToSettings gathers the widgets back and SaveGame
 * writes them with WriteGameSettings. Switching games, adding a game and ok each save the shown
 * game first when it is modified, and a failed save keeps the user on that game. The WAL and
 * TolvBuild boxes swap which panels show, and file and folder choices go through the injected
 * prompts.
 */
#include "level-editor/gui/gamesetup.h"

#include "level-editor/gui/core_games.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

namespace {

// Object names match the member names, so a widget can be looked up by its name.
QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton* dots(const char* name, QWidget* parent)
{
    auto* b = new QPushButton("...", parent);
    b->setObjectName(name);
    b->setFixedWidth(28);
    return b;
}

// A caption above a field with its "..." button.
void addPicker(QVBoxLayout* layout, const char* caption, QLineEdit* field, QPushButton* button)
{
    // The label gets the field's parent, so it sits on the same page as the field.
    layout->addWidget(new QLabel(caption, field->parentWidget()));
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(button);
    layout->addLayout(row);
}

std::string str(const QLineEdit* e) { return e->text().toStdString(); }

} // namespace

TfgmPref::TfgmPref(plat::ProfileFile& ini, int currentGame, const fs::path& programDir, plat::UserPrompts& prompts,
                   QWidget* parent)
    : QDialog(parent), ini_(ini), programDir_(programDir), prompts_(prompts), wadDir_(programDir.string())
{
    setObjectName("fgmPref");
    setWindowTitle("Game Setup");

    lbGame = new QListWidget(this);
    lbGame->setObjectName("lbGame");
    lbGame->setFixedWidth(140);
    pcSetup = new QTabWidget(this);
    pcSetup->setObjectName("pcSetup");

    // texture
    tsTexture = new QWidget;
    tsTexture->setObjectName("tsTexture");
    auto* tl = new QVBoxLayout(tsTexture);
    tbPalFile = edit("tbPalFile", tsTexture);
    cbPalFile = dots("cbPalFile", tsTexture);
    addPicker(tl, "palette file", tbPalFile, cbPalFile);
    cbBigtex = new QCheckBox("small texture display", tsTexture);
    cbBigtex->setObjectName("cbBigtex");
    cbWalFormat = new QCheckBox(".WAL (Quake 2) format Textures", tsTexture);
    cbWalFormat->setObjectName("cbWalFormat");
    tl->addWidget(cbBigtex);
    tl->addWidget(cbWalFormat);
    pnWad = new QGroupBox("wad files", tsTexture);
    pnWad->setObjectName("pnWad");
    lbWadFiles = new QListWidget(pnWad);
    lbWadFiles->setObjectName("lbWadFiles");
    cbNewWad = new QPushButton("new", pnWad);
    cbNewWad->setObjectName("cbNewWad");
    cbDelWad = new QPushButton("del", pnWad);
    cbDelWad->setObjectName("cbDelWad");
    auto* wl = new QGridLayout(pnWad);
    // The list spans rows 0 to 2, and row 2 takes the extra height, so the two buttons stay at the
    // top next to it.
    wl->addWidget(lbWadFiles, 0, 0, 3, 1);
    wl->addWidget(cbNewWad, 0, 1);
    wl->addWidget(cbDelWad, 1, 1);
    wl->setRowStretch(2, 1);
    pnWal = new QGroupBox("wal root directory", tsTexture);
    pnWal->setObjectName("pnWal");
    tbWalDir = edit("tbWalDir", pnWal);
    cbWalDir = dots("cbWalDir", pnWal);
    auto* wal = new QHBoxLayout(pnWal);
    wal->addWidget(tbWalDir);
    wal->addWidget(cbWalDir);
    // The WAL panel takes the WAD panel's place.
    tl->addWidget(pnWad, 1);
    tl->addWidget(pnWal);
    tl->addStretch();
    // The WAL panel stays hidden until cbWalFormatClick sees the box checked.
    pnWal->hide();
    pcSetup->addTab(tsTexture, "texture");

    // entity/group location
    tsEntGrp = new QWidget;
    tsEntGrp->setObjectName("tsEntGrp");
    auto* el = new QVBoxLayout(tsEntGrp);
    tbEntDir = edit("tbEntDir", tsEntGrp);
    cbEntDir = dots("cbEntDir", tsEntGrp);
    tbGrpDir = edit("tbGrpDir", tsEntGrp);
    cbGrpDir = dots("cbGrpDir", tsEntGrp);
    addPicker(el, "entity directory location", tbEntDir, cbEntDir);
    addPicker(el, "group directory location", tbGrpDir, cbGrpDir);
    el->addStretch();
    pcSetup->addTab(tsEntGrp, "entity/group location");

    // game location
    tsGame = new QWidget;
    tsGame->setObjectName("tsGame");
    auto* gl = new QVBoxLayout(tsGame);
    tbEXE = edit("tbEXE", tsGame);
    cbEXE = dots("cbEXE", tsGame);
    tbMapDir = edit("tbMapDir", tsGame);
    cbMapDir = dots("cbMapDir", tsGame);
    addPicker(gl, "location of main game executable", tbEXE, cbEXE);
    addPicker(gl, "destination directory of compiled map", tbMapDir, cbMapDir);
    cbExport = new QCheckBox("export visible only", tsGame);
    cbExport->setObjectName("cbExport");
    gl->addWidget(cbExport);
    gl->addStretch();
    pcSetup->addTab(tsGame, "game location");

    // build/run script
    tsBuild = new QWidget;
    tsBuild->setObjectName("tsBuild");
    auto* bl = new QVBoxLayout(tsBuild);
    meBuild = new QPlainTextEdit(tsBuild);
    meBuild->setObjectName("meBuild");
    meBuild->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font lines up the script's columns, and with no wrapping each screen line is
    // exactly one saved build line.
    meBuild->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    meBuild->setMinimumHeight(168);
    cbTolvBuild = new QCheckBox("TolvBuild Compile Mode", tsBuild);
    cbTolvBuild->setObjectName("cbTolvBuild");
    lbTolvExe = new QLabel("name of TolvBuild program for this game", tsBuild);
    lbTolvExe->setObjectName("lbTolvExe");
    tbTOLVEXE = edit("tbTOLVEXE", tsBuild);
    cbTolvExe = dots("cbTolvExe", tsBuild);
    bl->addWidget(meBuild, 1);
    bl->addWidget(cbTolvBuild);
    bl->addWidget(lbTolvExe);
    auto* trow = new QHBoxLayout;
    trow->addWidget(tbTOLVEXE);
    trow->addWidget(cbTolvExe);
    bl->addLayout(trow);
    bl->addStretch();
    pcSetup->addTab(tsBuild, "build/run script");

    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("game", this));
    left->addWidget(lbGame, 1);
    cbNewGame = new QPushButton("new", this);
    cbNewGame->setObjectName("cbNewGame");
    left->addWidget(cbNewGame);
    top->addLayout(left);
    top->addWidget(pcSetup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbOk);
    layout->addLayout(buttons);
    resize(700, 440);

    // List rows follow ScanGames' order, so a row number is used directly as the game index by
    // LoadGame, SaveGame and cbNewGameClick.
    for (const std::string& name : ScanGames(ini_))
        lbGame->addItem(QString::fromStdString(name));

    connect(lbGame, &QListWidget::currentRowChanged, this, &TfgmPref::lbGameClick);
    connect(cbNewGame, &QPushButton::clicked, this, &TfgmPref::cbNewGameClick);
    // This is the default name prompt, and a test can replace the member before cbNewGameClick
    // runs. An empty name confirmed with OK is returned here and rejected by cbNewGameClick.
    askGameName = [this]() -> std::optional<std::string> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, "Game Setup", "name of the new game:", QLineEdit::Normal,
                                                   QString(), &ok);
        if (!ok)
            return std::nullopt;
        return name.toStdString();
    };
    connect(cbOk, &QPushButton::clicked, this, &TfgmPref::cbOkClick);
    connect(cbNewWad, &QPushButton::clicked, this, &TfgmPref::cbNewWadClick);
    connect(cbDelWad, &QPushButton::clicked, this, &TfgmPref::cbDelWadClick);
    connect(cbPalFile, &QPushButton::clicked, this, &TfgmPref::cbPalFileClick);
    connect(cbEXE, &QPushButton::clicked, this, &TfgmPref::cbEXEClick);
    connect(cbTolvExe, &QPushButton::clicked, this, &TfgmPref::cbTolvExeClick);
    connect(cbMapDir, &QPushButton::clicked, this, [this] { chooseFolder(tbMapDir); });
    connect(cbEntDir, &QPushButton::clicked, this, [this] { chooseFolder(tbEntDir); });
    connect(cbGrpDir, &QPushButton::clicked, this, [this] { chooseFolder(tbGrpDir); });
    connect(cbWalDir, &QPushButton::clicked, this, [this] { chooseFolder(tbWalDir); });
    // cbWalFormat and cbTolvBuild are each connected twice: once here to swap panels, and once
    // below to FieldChange.
    connect(cbWalFormat, &QCheckBox::toggled, this, &TfgmPref::cbWalFormatClick);
    connect(cbTolvBuild, &QCheckBox::toggled, this, &TfgmPref::cbTolvBuildClick);
    for (QLineEdit* e : {tbPalFile, tbWalDir, tbEntDir, tbGrpDir, tbEXE, tbMapDir, tbTOLVEXE})
        connect(e, &QLineEdit::textChanged, this, &TfgmPref::FieldChange);
    for (QCheckBox* c : {cbBigtex, cbWalFormat, cbExport, cbTolvBuild})
        connect(c, &QCheckBox::toggled, this, &TfgmPref::FieldChange);
    connect(meBuild, &QPlainTextEdit::textChanged, this, &TfgmPref::FieldChange);

    // These calls match the panels to the unchecked boxes now, because toggled only fires on a
    // change. LoadGame's setChecked then fires them again if a box changes.
    cbWalFormatClick();
    cbTolvBuildClick();
    if (lbGame->count() > 0) {
        const int row = currentGame >= 0 && currentGame < lbGame->count() ? currentGame : 0;
        // Signals are blocked so setCurrentRow does not reach lbGameClick, and LoadGame is called
        // directly instead.
        QSignalBlocker block(lbGame);
        lbGame->setCurrentRow(row);
        LoadGame(row);
    } else {
        // With no games there is nothing to edit, and the pages stay disabled until cbNewGameClick
        // adds a game.
        pcSetup->setEnabled(false);
    }
    pcSetup->setCurrentWidget(tsTexture);
}

void TfgmPref::FieldChange()
{
    // Changes made by LoadGame itself arrive while loading_ is true and are not counted as edits.
    if (!loading_)
        modified_ = true;
}

void TfgmPref::LoadGame(int index)
{
    loading_ = true;
    bool replaced = false;
    // When ReadGameSettings sets replaced, the game is left marked modified after loading. Leaving
    // that game or pressing ok then writes the values it read.
    TGameSettings g = ReadGameSettings(ini_, index, programDir_, &replaced);
    // shown_ and shownName_ tie later saves to this index and name. The name has no field and is
    // carried through unchanged.
    shown_ = index;
    shownName_ = g.name;
    tbPalFile->setText(QString::fromStdString(g.palette));
    cbBigtex->setChecked(g.smalltex);
    cbExport->setChecked(g.visonlyexport);
    cbWalFormat->setChecked(g.walformat);
    cbTolvBuild->setChecked(g.tolvbuild);
    tbEXE->setText(QString::fromStdString(g.exe));
    tbTOLVEXE->setText(QString::fromStdString(g.tolvexe));
    tbMapDir->setText(QString::fromStdString(g.mapdir));
    tbEntDir->setText(QString::fromStdString(g.entdir));
    tbGrpDir->setText(QString::fromStdString(g.grpdir));
    tbWalDir->setText(QString::fromStdString(g.waldir));
    lbWadFiles->clear();
    for (const std::string& w : g.wadFiles)
        lbWadFiles->addItem(QString::fromStdString(w));
    QStringList lines;
    for (const std::string& l : g.buildLines)
        lines << QString::fromStdString(l);
    meBuild->setPlainText(lines.join('\n'));
    loading_ = false;
    // This is set after loading_ is cleared: every setText and setChecked above fired FieldChange,
    // but those calls were ignored.
    modified_ = replaced;
}

TGameSettings TfgmPref::fieldsToSettings() const
{
    TGameSettings g;
    g.name = shownName_;
    g.palette = str(tbPalFile);
    g.smalltex = cbBigtex->isChecked();
    g.visonlyexport = cbExport->isChecked();
    g.walformat = cbWalFormat->isChecked();
    g.tolvbuild = cbTolvBuild->isChecked();
    g.exe = str(tbEXE);
    g.tolvexe = str(tbTOLVEXE);
    g.mapdir = str(tbMapDir);
    g.entdir = str(tbEntDir);
    g.grpdir = str(tbGrpDir);
    g.waldir = str(tbWalDir);
    for (int i = 0; i < lbWadFiles->count(); ++i)
        g.wadFiles.push_back(lbWadFiles->item(i)->text().toStdString());
    // The box keeps what was typed; a last empty line is the editor's own line end.
    QStringList lines = meBuild->toPlainText().split('\n');
    // For the text "a\nb\n" the split gives a, b and "", and the empty last entry is dropped,
    // leaving 2 lines. Only one entry is dropped, so "a\n\n" keeps one empty line, and an empty
    // box gives no lines at all.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QString& l : lines)
        g.buildLines.push_back(l.toStdString());
    return g;
}

bool TfgmPref::SaveGame()
{
    // With no game shown there is nothing to write, and that counts as success.
    if (shown_ < 0)
        return true;
    TGameSettings g = fieldsToSettings();
    // The length is checked before any write, and the build page is brought to the front so the
    // user sees the script that is too long.
    if (g.buildLines.size() > std::size_t(kMaxBuildLines)) {
        pcSetup->setCurrentWidget(tsBuild);
        prompts_.message("Game Setup", "The build script can hold at most 100 lines.", plat::PromptIcon::Error);
        return false;
    }
    try {
        // On a throw modified_ stays set, so the caller keeps this game shown and a later save can
        // try again.
        WriteGameSettings(ini_, shown_, g);
    } catch (const std::exception& e) {
        prompts_.message("Game Setup", e.what(), plat::PromptIcon::Error);
        return false;
    }
    modified_ = false;
    return true;
}

void TfgmPref::lbGameClick()
{
    const int row = lbGame->currentRow();
    // This also returns when the row is set back to the shown game, as in the revert below.
    if (row < 0 || row == shown_)
        return;
    if (shown_ >= 0 && modified_ && !SaveGame()) {
        // Stay on the game whose changes could not be kept.
        QSignalBlocker block(lbGame);
        lbGame->setCurrentRow(shown_);
        return;
    }
    LoadGame(row);
}

void TfgmPref::cbNewGameClick()
{
    // Unsaved edits to the shown game are saved first; if that save fails, no game is added.
    if (shown_ >= 0 && modified_ && !SaveGame())
        return;
    // An unset askGameName behaves like a cancel.
    auto answer = askGameName ? askGameName() : std::nullopt;
    if (!answer)
        return;
    const std::string name = plat::trim(*answer);
    // "xxx" is what a game without a name reads as: it would end the list of games.
    if (name.empty() || plat::sameText(name, "xxx")) {
        prompts_.message("Game Setup", "Please give the new game a name.", plat::PromptIcon::Error);
        return;
    }
    // The new game takes the index after the last listed one. Its starting values are read at that
    // index, and then only the name is replaced.
    const int index = lbGame->count();
    TGameSettings g = ReadGameSettings(ini_, index, programDir_);
    g.name = name;
    try {
        WriteGameSettings(ini_, index, g);
    } catch (const std::exception& e) {
        prompts_.message("Game Setup", e.what(), plat::PromptIcon::Error);
        return;
    }
    // Re-enables the pages that were disabled while the list was empty.
    pcSetup->setEnabled(true);
    // The row is added only after a successful write, so a failed write leaves the list unchanged.
    lbGame->addItem(QString::fromStdString(name));
    // Selecting it shows its (empty) fields.
    lbGame->setCurrentRow(index);
}

void TfgmPref::cbOkClick()
{
    // An unmodified game is not written, and a failed save keeps the dialog open.
    if (modified_ && !SaveGame())
        return;
    accept();
}

void TfgmPref::cbNewWadClick()
{
    auto chosen = prompts_.chooseOpenFile("Add WAD file...", "WAD files (*.WAD)|*.WAD", wadDir_);
    if (!chosen)
        return;
    // The folder is remembered even when the file is rejected below.
    wadDir_ = plat::extractFilePath(*chosen);
    // Only the file name is compared, and without regard to case, so this file is refused from any
    // folder.
    if (plat::sameText(plat::extractFileName(*chosen), "vantormain.wad")) {
        prompts_.message("Game Setup",
                         "vantormain.wad is the temporary work file used by Vantor\r"
                         " for level building. It cannot be used as a texture source",
                         plat::PromptIcon::Error);
        return;
    }
    const QString path = QString::fromStdString(*chosen);
    // The whole path must match exactly, with case, and a duplicate is ignored without a message.
    if (!lbWadFiles->findItems(path, Qt::MatchExactly).isEmpty())
        return;
    lbWadFiles->addItem(path);
    lbWadFiles->setCurrentRow(lbWadFiles->count() - 1);
    modified_ = true;
}

void TfgmPref::cbDelWadClick()
{
    const int row = lbWadFiles->currentRow();
    if (row < 0)
        return;
    if (prompts_.ask("Game Setup", "Delete file from list?", plat::PromptButtons::YesNo, plat::PromptIcon::Question) !=
        plat::PromptAnswer::Yes)
        return;
    // takeItem removes the item from the list without deleting it, so it is deleted here.
    delete lbWadFiles->takeItem(row);
    modified_ = true;
    // The selection stays on the same row, or moves to the new last row: removing row 4 of 5 items
    // leaves 4 items and selects min(4, 3) = 3.
    if (lbWadFiles->count() > 0)
        lbWadFiles->setCurrentRow(std::min(row, lbWadFiles->count() - 1));
}

void TfgmPref::cbPalFileClick()
{
    // modified_ is not set here: setText fires textChanged, and FieldChange marks the game
    // modified.
    auto chosen = prompts_.chooseOpenFile("Specify palette LMP file...", "LMP files|*.LMP", programDir_.string());
    if (chosen)
        tbPalFile->setText(QString::fromStdString(*chosen));
}

void TfgmPref::chooseProgram(QLineEdit* field, const std::string& title)
{
    const std::string current = plat::fromWindowsPath(str(field));
    std::error_code ec;
    // The chooser opens at the field's program when that is an existing file, and in the program
    // folder otherwise.
    const std::string start =
        !current.empty() && fs::is_regular_file(current, ec) ? current : programDir_.string();
    // Programs here mostly have no extension (quakespasm): every file is offered first.
    auto chosen = prompts_.chooseOpenFile(title, "All files|*.*|EXE files|*.EXE|BAT files|*.BAT", start);
    if (chosen)
        field->setText(QString::fromStdString(*chosen));
}

void TfgmPref::cbEXEClick() { chooseProgram(tbEXE, "please locate main game executable..."); }

void TfgmPref::cbTolvExeClick() { chooseProgram(tbTOLVEXE, "please locate TolvBuild executable for this game"); }

void TfgmPref::chooseFolder(QLineEdit* field)
{
    auto chosen = prompts_.chooseFolder("Select Directory to place compiled map", plat::fromWindowsPath(str(field)));
    if (chosen)
        field->setText(QString::fromStdString(*chosen));
}

void TfgmPref::cbWalFormatClick()
{
    const bool wal = cbWalFormat->isChecked();
    // Exactly one of the two texture panels is visible at a time.
    pnWal->setVisible(wal);
    pnWad->setVisible(!wal);
}

void TfgmPref::cbTolvBuildClick()
{
    const bool tolv = cbTolvBuild->isChecked();
    lbTolvExe->setVisible(tolv);
    tbTOLVEXE->setVisible(tolv);
    cbTolvExe->setVisible(tolv);
    // The script box and the tool fields show in turn. Hidden fields keep their values, and
    // fieldsToSettings still reads and writes them.
    meBuild->setVisible(!tolv);
}

int ShowGameSetup(plat::ProfileFile& ini, int currentGame, const fs::path& programDir, plat::UserPrompts& prompts,
                  QWidget* parent)
{
    // Saves happen through ini while the dialog is open. exec's result is not used, so closing
    // without ok keeps the earlier saves but writes no pending edits to the shown game.
    TfgmPref dialog(ini, currentGame, programDir, prompts, parent);
    dialog.exec();
    // -1 when no game was ever shown.
    return dialog.ShownGame();
}

} // namespace vantor
