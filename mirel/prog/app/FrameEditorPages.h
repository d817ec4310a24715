#pragma once
// The pages that come with the frame editor: the frame editor window (center page 0), the
// scene and object viewers (left pages 0 and 1) and the "Frame Editor" options page, with
// the few operations the main window calls on them; each does nothing while its window
// does not exist.
#include <QWidget>
#include <functional>
#include <string>

namespace plat {
class UserPrompts;
}

namespace mirel {

// The frame editor window; onFrameChange is called with a pane whenever its frame changed.
QWidget* CreateFrameViewer(QWidget* host, std::function<void(QObject* pane)> onFrameChange);
QWidget* CreateSceneViewer(QWidget* host);
QWidget* CreateObjectViewer(QWidget* host);
QWidget* CreateFrameViewerOptions(QWidget* host);

// Gives a page made above the window's questions and file choices (none: Qt dialogs).
void GivePrompts(QWidget* page, plat::UserPrompts* prompts);

// Whether the frame editor window exists.
bool FrameViewerExists();
void FrameViewerStopAllPanes();
void FrameViewerShowPerformance();
// Before the preferences dialog opens, and after it closed with OK.
void FrameViewerCopyPaneToOptions();
void FrameViewerApplyOptions();
// The requested frame rate of the pane (40 without a frame editor) and the milliseconds
// between the last two frames its playback showed (0 until it showed two).
int PaneRequestedFrameRate(QObject* pane);
double PaneFramePeriod(QObject* pane);

// The "Frame Editor" page's state, put back when the preferences dialog is cancelled.
std::function<void()> FrameViewerOptionsSnapshot();

// The scene viewer's file commands; nothing while it does not exist.
bool SceneViewerExists();
void SceneViewerImportFrames();
void SceneViewerExportFrame();
void SceneViewerExportScene();
void SceneViewerExportAllFrames();
void SceneViewerImportTracks();
void SceneViewerExportTracks();

} // namespace mirel
