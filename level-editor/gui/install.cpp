// Connects the dialogs to the main window's commands: game setup, build, preferences and the
// integrity tab.
#include "level-editor/gui/build.h"
#include "level-editor/gui/core_games.h"
#include "level-editor/gui/core_integrity.h"
#include "level-editor/gui/gamesetup.h"
#include "level-editor/gui/prefs.h"
#include "level-editor/gui/proppages.h"
#include "level-editor/gui/sketa.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/mapsourceguard.h"
#include "level-editor/core/mapsource.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/vcore/wad.h"
#include "level-editor/core/brushlist.h"
#include "level-editor/core/entity.h"
#include "level-editor/common/widgets/texmanager.h"
#include "level-editor/common/widgets/texviewer.h"

#include "platform/core/paths.h"
#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QListWidget>

#include <memory>

namespace vantor {

namespace {

// Passes the status text of texture preparation on to the window's status line.
class StatusOf : public TStatusSink {
public:
    explicit StatusOf(TSketa& w) : w_(w) {}
    void SetStatusText(const std::string& text) override { w_.SetStatus(text); }

private:
    TSketa& w_;
};

// The level as the texture manager counts and changes it.
class MapTextureUse : public TTextureUseSource {
public:
    explicit MapTextureUse(TSketa& w) : w_(w) {}
    // Copies each usage item of the level into a manager row holding its caption, size and count.
    void CountTextureUse(std::vector<TTextureUseRow>& rows) override
    {
        TTextureUsageList list;
        w_.Map().CountTextureUse(list);
        for (const TTextureUsageItem& item : list)
            rows.push_back({item.caption, item.size, item.count});
    }
    void ReplaceTexture(const std::string& oldName, const std::string& newName) override
    {
        w_.Map().ReplaceTexture(oldName, newName);
        // SetModified is called after every replacement request, with no check of whether anything
        // was replaced.
        w_.Map().SetModified(true);
    }

private:
    TSketa& w_;
};

std::vector<std::string> textureNames(TSketa& w)
{
    std::vector<std::string> names;
    const TTextureList& list = w.TextureList();
    // Null entries are skipped, so the result can be shorter than TextureCount.
    for (int i = 0; i < list.TextureCount(); ++i)
        if (const TTexture* t = list.Texture(i))
            names.push_back(t->name);
    return names;
}

} // namespace

void InstallVantorDialogs(TSketa& w)
{
    // The window's own prompts: a test scripts the answers of the dialogs too.
    plat::UserPrompts* prompts = &w.Prompts();

    // Captures a pointer to the window's prompts, so every dialog opened from here uses that same
    // prompts object.
    w.mGameSetupClick = [&w, prompts] {
        const int shown = ShowGameSetup(w.Ini(), w.currentGame, plat::programDir(), *prompts, &w);
        // The dialog may have added a game: it gets its button.
        w.BuildGameRadios();
        // Load the current game again with whatever the dialog changed; without one, the game
        // the dialog showed last becomes current.
        const int game = w.currentGame >= 0 ? w.currentGame : shown;
        // currentGame is reset first so that the SelectGame handler below sees a change of game
        // and loads everything again. If SelectGame is unset or game is -1, currentGame stays -1.
        w.currentGame = -1;
        if (w.SelectGame && game >= 0)
            w.SelectGame(game);
        w.CheckGameRadio();
    };

    w.mBuildClick = [&w, prompts] {
        // Without a game section there is nothing to build for, so nothing is exported.
        if (w.currentGame < 0) {
            w.SetStatus("No game is set up to build for: Edit > Game Setup... adds one.");
            return;
        }
        TBuildEnv env;
        env.ini = &w.Ini();
        env.game = w.currentGame;
        // The build runs in the writable program folder, while template folders elsewhere resolve
        // from plat::programDir.
        env.programDir = plat::writableProgramDir();
        env.exportFile = w.ExportFileName();
        env.prompts = prompts;
        env.texturesEmpty = [&w] { return w.TextureList().TextureCount() == 0; };
        // The lambda holds its own copy of the export file name, so it does not depend on env's
        // lifetime.
        env.exportMap = [&w, prompts, file = env.exportFile](bool visibleOnly) {
            // The section is taken from currentGame when the export runs, not when the handler was
            // built.
            const std::string section = "game" + std::to_string(w.currentGame);
            std::string kept;
            try {
                const TMapSourceRecord record;
                // When the prepare step declines, the file stays as it was and the build is
                // reported as cancelled. A non-empty kept names where an earlier file was kept.
                if (!PrepareMapSourceExport(file, "Vantor", *prompts, record, kept)) {
                    w.SetStatus("build cancelled: " + file + " is as it was");
                    return false;
                }
                StatusOf status(w);
                const bool wal = w.Ini().readBool(section, "WalFormat", false);
                // The work WAD is prepared from the current texture list before the map is
                // written, and its status text goes through StatusOf.
                w.Map().PrepareWad(w.TextureList(), wal, &status);
                TMapSourceGame game;
                game.name = w.Ini().readString(section, "Name", "");
                game.walTextures = wal;
                game.textures = &w.TextureList();
                if (!w.Map().ExportMap(file, visibleOnly, game))
                    return false;
                // The record is noted only after a successful export.
                record.Note(file);
            } catch (const std::exception& e) {
                prompts->message("Vantor", e.what(), plat::PromptIcon::Error);
                return false;
            }
            w.SetStatus(file + " exported" + (kept.empty() ? "" : ". The original is kept as " + kept + "."));
            return true;
        };
        // This calls the namespace-level mBuildClick with the environment built above, not the
        // window's member of the same name.
        mBuildClick(env, &w);
    };

    // The game change: the window's own services load the palette, the textures and the
    // template folders; the settings decide which.
    if (!w.SelectGame) {
        // The game state is shared by every call of the handler and stays alive through the shared
        // pointer after this function returns.
        auto state = std::make_shared<TGameState>();
        w.SelectGame = [&w, prompts, state](int index) {
            // The state starts from the window's current game, so a currentGame reset to -1 forces
            // a full load.
            state->index = w.currentGame;
            TGameChangeSteps steps;
            steps.loadPalette = [&w](const std::string& palette) { w.LoadGamePalette(palette); };
            steps.loadWad = [&w](const std::string& file) { w.TextureList().LoadWad(file); };
            steps.reportErrors = [&w, prompts] {
                const std::vector<std::string>& errors = w.TextureList().Errors();
                if (errors.empty())
                    return;
                std::string text = "Some textures of this game could not be read:";
                // At most 12 errors are listed: with 15 errors the message ends with "... and 3
                // more.".
                const std::size_t shown = std::min<std::size_t>(errors.size(), 12);
                for (std::size_t i = 0; i < shown; ++i)
                    text += "\n" + errors[i];
                if (errors.size() > shown)
                    text += "\n... and " + std::to_string(errors.size() - shown) + " more.";
                prompts->message("Vantor", text, plat::PromptIcon::Warning);
            };
            steps.loadWalFolder = [&w](const std::string& folder) { w.TextureList().LoadWalFolder(folder); };
            steps.texturesEmpty = [&w] { return w.TextureList().TextureCount() == 0; };
            steps.warnTextures = [prompts] { prompts->message("Vantor", kTextureWarning, plat::PromptIcon::Warning); };
            steps.texturesLoaded = [&w, state] {
                w.TexView->SetLargeThumbs(state->largeThumbnails);
                w.TexturesLoaded();
            };
            steps.setTemplateFolders = [&w](const std::string& entDir, const std::string& grpDir) {
                // Relative folders count from the program folder, the editor's current folder.
                auto resolve = [](const std::string& folder) {
                    return plat::isAbsolutePath(folder) ? folder : (plat::programDir() / folder).string();
                };
                w.SetEntityFolder(resolve(entDir));
                w.GroupLoader().SetRootDir(resolve(grpDir));
            };
            steps.status = [&w](const std::string& text) { w.SetStatus(text); };
            steps.redraw = [&w] { w.RedrawViews(); };
            // before holds the game that was current when the call began, which tells a switch
            // from a reload of the same game.
            const int before = state->index;
            const bool loaded = vantor::SelectGame(w.Ini(), index, *state, WorkWadPath().parent_path(), steps);
            // The window takes the index the state holds after the call.
            w.currentGame = state->index;
            // A game whose palette is not there loads nothing; the user is told where to set it.
            if (!loaded && state->index >= 0 && index != before) {
                const std::string section = "game" + std::to_string(state->index);
                w.SetStatus("The palette \"" + plat::fromWindowsPath(w.Ini().readString(section, "palette", "xxx")) +
                            "\" of " + w.Ini().readString(section, "Name", section) +
                            " is not there: give the game's palette in Edit > Game Setup...");
            }
        };
    }

    // Edit > "Texture Manager...": the textures the level uses, on the current game's list.
    w.mTexManClick = [&w, prompts] {
        MapTextureUse use(w);
        TfTextureManager dialog(use, *prompts, &w);
        // The wait cursor covers only filling the dialog with textures, not the time the dialog
        // stays open.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        dialog.SetTextures(w.GamePalette(), &w.TextureList());
        QApplication::restoreOverrideCursor();
        dialog.exec();
        // A replacement shows in the panes and the face list.
        w.RedrawViews();
        w.FillProperties();
    };

    // One preferences dialog is made per install, parented to the window and reused on every call,
    // so it can return to the page left last.
    auto* prefs = new TfPreferences(&w);
    // "Preferences..." shows the page left last, the tool button "grid options" the "grid" page.
    auto showPreferences = [&w, prefs](bool gridPage) {
        TPreferenceValues v;
        v.colors = DrawSettings().colors;
        v.pasteScale = w.ClipBoard().PasteScale();
        v.pasteRotation = w.ClipBoard().PasteRotation();
        v.pasteOffset = w.ClipBoard().PasteOffset();
        v.pasteAdditive = w.ClipBoard().additive;
        v.pasteTarget = w.ClipBoard().renameTargets;
        v.labels = w.Settings().labels;
        v.grid = w.GridOn();
        v.snap = w.SnapOn();
        v.drawGrid = DrawSettings().DrawGrid;
        v.gridSize = w.GridSize();
        // When the dialog is cancelled, no value is copied back.
        if (!ShowPreferences(*prefs, v, gridPage))
            return;
        DrawSettings().colors = v.colors;
        w.WireBuffer().SetBackColor(v.colors.MapBackGround);
        w.ClipBoard().SetPasteScale(v.pasteScale);
        w.ClipBoard().SetPasteRotation(v.pasteRotation);
        w.ClipBoard().SetPasteOffset(v.pasteOffset);
        w.ClipBoard().additive = v.pasteAdditive;
        w.ClipBoard().renameTargets = v.pasteTarget;
        // The tool bar's boxes show the values now held.
        w.SetPasteMode(w.PasteMode());
        w.Settings().labels = v.labels;
        // Grid and snap change through the window's own toggle commands, and only when the value
        // differs.
        if (v.grid != w.GridOn())
            w.mGridOnClick();
        if (v.snap != w.SnapOn())
            w.mSnapClick();
        DrawSettings().DrawGrid = v.drawGrid;
        w.SetGridSize(v.gridSize);
        w.RedrawViews();
    };
    w.Preferences1Click = [showPreferences] { showPreferences(false); };
    w.sbGridClick = [showPreferences] { showPreferences(true); };

    // The property pages fill the window's two panels and serve its face list.
    auto* pages = new TPropertyPages(&w);
    // Only the pages' two panels are placed in the window; the pages widget itself stays hidden.
    pages->hide();
    // Unless both panels and both layouts exist, none of the page callbacks below is set.
    if (w.brPropPanel && w.brPropPanel->layout() && w.enPropPanel && w.enPropPanel->layout()) {
        w.brPropPanel->layout()->addWidget(pages->brPropPanel);
        w.enPropPanel->layout()->addWidget(pages->enPropPanel);
        if (w.lbPlanes)
            pages->UseFaceList(w.lbPlanes);
        pages->map = [&w] { return &w.Map(); };
        pages->redraw = [&w] { w.RedrawViews(); };
        pages->status = [&w](const std::string& text) { w.SetStatus(text); };
        pages->nodeTextChanged = [&w](TQMovable* object) {
            if (TTreeNodeRef* node = object->TreeNode()) {
                node->SetText(object->Kind() == TMovableKind::Entity ? static_cast<TQEntity*>(object)->DisplayName()
                                                                     : object->Name());
                // A renamed node re-sorts its parent's children, and a top-level object passes
                // null as the parent.
                w.tvMap->SortChildren(object->Parent() ? object->Parent()->TreeNode() : nullptr);
            }
        };
        pages->currentTexture = [&w] { return w.CurrentTexture(); };
        pages->setCurrentTexture = [&w](const std::string& name) { w.TexView->SetCurrentPic(name); };
        pages->addRecentTexture = [&w](const std::string&) { w.TexView->AddRecent(); };
        pages->quake2 = [&w] {
            return w.currentGame >= 0 && w.Ini().readBool("game" + std::to_string(w.currentGame), "walformat", false);
        };
        pages->settings = &w.Ini();
        pages->textures = [&w] { return &w.TextureList(); };
        // The current game is copied into the pages on each fill, because game selection can
        // change it between fills.
        w.OnFillProperties = [&w, pages] {
            pages->game = w.currentGame;
            pages->FillProperties(true, false);
        };
        // An existing double-click handler of the texture viewer is kept.
        if (w.TexView && !w.TexView->OnDblClick)
            w.TexView->OnDblClick = [&w, pages](TQuakeTextureViewer*) { pages->TexViewDblClick(w.CurrentTexture()); };
    }

    // The integrity tab's list keeps the object of each finding for the click.
    auto objects = std::make_shared<std::vector<TQMovable*>>();
    // The list is found by object name in the integrity tab. Without it, the check handler returns
    // at once and no click handler is connected.
    auto* list = w.tsInteg ? w.tsInteg->findChild<QListWidget*>("lbInteg") : nullptr;
    // The first check box found in the tab serves as the visible-only switch.
    auto* visibleOnly = w.tsInteg ? w.tsInteg->findChild<QCheckBox*>() : nullptr;
    w.IntegrityGoClick = [&w, list, visibleOnly, objects] {
        if (!list)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::vector<std::string> names = textureNames(w);
        TCheckReport report;
        TIntegrityChecker checker(names, report);
        CheckIntegrity(w.Map(), checker, visibleOnly && visibleOnly->isChecked());
        list->clear();
        // objects stays parallel to the list: row n of the list belongs to objects[n].
        objects->clear();
        for (const TReportLine& line : report) {
            list->addItem(QString::fromStdString(line.text));
            objects->push_back(line.object);
        }
        QApplication::restoreOverrideCursor();
    };
    if (list)
        QObject::connect(list, &QListWidget::itemClicked, &w, [&w, list, objects](QListWidgetItem* item) {
            const int row = list->row(item);
            if (row < 0 || std::size_t(row) >= objects->size())
                return;
            TQMovable* object = (*objects)[std::size_t(row)];
            // The object may have been removed from the level since the check, so it is selected
            // only while the level still contains it and it has a tree node.
            if (object && w.Map().Contains(object) && object->TreeNode())
                w.tvMap->SelectNode(object->TreeNode());
        });
}

} // namespace vantor
