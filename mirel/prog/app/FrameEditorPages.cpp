/*
 * Wraps the frame editor's viewers for the main window. It creates the frame, scene, object and
 * options pages, and forwards commands to the frame and scene viewers through their global
 * pointers; each command does nothing while its viewer is missing. The frame viewer's questions
 * (where a rendered skin goes, and the performance figures) are answered here with dialogs.
 * FrameViewerOptionsSnapshot captures the options page so that its values can be written back
 * later.
 */
#include "mirel/prog/app/FrameEditorPages.h"

#include "mirel/prog/views/FrameView.h"
#include "mirel/prog/views/FrameViewOptions.h"
#include "mirel/prog/views/ObjEdt.h"
#include "mirel/prog/views/SceneEditor.h"
#include "mirel/prog/views/SmallDialogs.h"

namespace mirel {

QWidget* CreateFrameViewer(QWidget* host, std::function<void(QObject*)> onFrameChange)
{
    auto* viewer = new TFrameViewer(host);
    viewer->OnFrameChange = std::move(onFrameChange);
    // Any answer other than insert or replace discards the rendered skin.
    viewer->AskRenderedSkin = [viewer] {
        switch (TTextureDestinationDialog::Ask(viewer)) {
        case TTextureDestinationDialog::InsertNew:
            return rsInsertNew;
        case TTextureDestinationDialog::ReplaceCurrent:
            return rsReplaceCurrent;
        default:
            return rsDiscard;
        }
    };
    viewer->ShowPerformanceForm = [viewer](const TPerformanceInfo& info, bool usable) {
        TPerformanceForm form(viewer);
        // The figures are filled in only when the measurement is usable; otherwise the form opens
        // without them.
        if (usable)
            form.ShowFigures(info);
        form.exec();
    };
    return viewer;
}

QWidget* CreateSceneViewer(QWidget* host) { return new TSceneViewer(host); }
QWidget* CreateObjectViewer(QWidget* host) { return new TObjectViewer(host); }
QWidget* CreateFrameViewerOptions(QWidget* host) { return new TFrameViewerOptions(host); }

void GivePrompts(QWidget* page, plat::UserPrompts* prompts)
{
    // Null prompts leave the page with its own.
    if (!prompts)
        return;
    // Only the scene and frame viewers take prompts, each in its own way; any other page is
    // ignored.
    if (auto* scenes = qobject_cast<TSceneViewer*>(page))
        scenes->SetPrompts(prompts);
    else if (auto* frames = qobject_cast<TFrameViewer*>(page))
        frames->SnapShotDialogs->Prompts = prompts;
}

bool FrameViewerExists() { return FrameViewer != nullptr; }

void FrameViewerStopAllPanes()
{
    if (FrameViewer)
        FrameViewer->StopAllPanes();
}

void FrameViewerShowPerformance()
{
    if (FrameViewer)
        FrameViewer->ShowPerformance();
}

void FrameViewerCopyPaneToOptions()
{
    if (FrameViewer)
        FrameViewer->CopyPaneToOptions();
}

void FrameViewerApplyOptions()
{
    if (FrameViewer)
        FrameViewer->ApplyOptions();
}

int PaneRequestedFrameRate(QObject* pane)
{
    // A pane that is not a frame paint box gives a requested rate of 40 here and a period of 0
    // below.
    if (auto* p = qobject_cast<TMDLFramePaintBox*>(pane))
        return p->FrameRate;
    return 40;
}

double PaneFramePeriod(QObject* pane)
{
    if (auto* p = qobject_cast<TMDLFramePaintBox*>(pane))
        return p->FramePeriod;
    return 0;
}

std::function<void()> FrameViewerOptionsSnapshot()
{
    TFrameViewerOptions* p = FrameViewerOptions;
    // Without an options page the returned restorer does nothing.
    if (!p)
        return [] {};
    orvik::TColor colors[TFrameViewerOptions::ColorRowCount];
    for (int i = 0; i < TFrameViewerOptions::ColorRowCount; ++i)
        colors[i] = p->Color(TFrameViewerOptions::TColorRow(i));
    const int frameRate = p->FrameRate(), animFrameRate = p->AnimFrameRate(), animMaxColors = p->AnimMaxColors();
    const double gx = p->GridX(), gy = p->GridY(), gz = p->GridZ();
    const bool snap = p->SnapToGrid(), small = p->SmallVertices(), transparent = p->AnimTransparent();
    // All values are captured by copy. The restorer writes them back only if the same page object
    // is still the current one, so a page that has been replaced since is left alone.
    return [=] {
        TFrameViewerOptions* page = FrameViewerOptions;
        if (page != p)
            return;
        for (int i = 0; i < TFrameViewerOptions::ColorRowCount; ++i)
            page->SetColor(TFrameViewerOptions::TColorRow(i), colors[i]);
        page->SetFrameRate(frameRate);
        page->SetAnimFrameRate(animFrameRate);
        page->SetAnimMaxColors(animMaxColors);
        page->SetGridX(gx);
        page->SetGridY(gy);
        page->SetGridZ(gz);
        page->SetSnapToGrid(snap);
        page->SetSmallVertices(small);
        page->SetAnimTransparent(transparent);
    };
}

bool SceneViewerExists() { return SceneViewer != nullptr; }

void SceneViewerImportFrames()
{
    if (SceneViewer)
        SceneViewer->ImportFrames();
}

void SceneViewerExportFrame()
{
    if (SceneViewer)
        SceneViewer->ExportFrame();
}

void SceneViewerExportScene()
{
    if (SceneViewer)
        SceneViewer->ExportScene();
}

void SceneViewerExportAllFrames()
{
    if (SceneViewer)
        SceneViewer->ExportAllFrames();
}

void SceneViewerImportTracks()
{
    if (SceneViewer)
        SceneViewer->ImportTracks();
}

void SceneViewerExportTracks()
{
    if (SceneViewer)
        SceneViewer->ExportTracks();
}

} // namespace mirel
