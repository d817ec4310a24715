#include "mirel/prog/app/FrameEditorPages.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirel {

namespace {

// Stands in for a page whose window is not built yet.
QWidget* Placeholder(QWidget* host, const char* name, const char* caption)
{
    auto* w = new QWidget(host);
    w->setObjectName(name);
    w->setWindowTitle(caption);
    auto* l = new QVBoxLayout(w);
    auto* text = new QLabel(caption, w);
    text->setAlignment(Qt::AlignCenter);
    l->addWidget(text);
    return w;
}

} // namespace

QWidget* CreateFrameViewer(QWidget* host, std::function<void(QObject*)>)
{
    return Placeholder(host, "FrameViewer", "Frame");
}
QWidget* CreateSceneViewer(QWidget* host) { return Placeholder(host, "SceneViewer", "Scenes"); }
QWidget* CreateObjectViewer(QWidget* host) { return Placeholder(host, "ObjectViewer", "Objects"); }
QWidget* CreateFrameViewerOptions(QWidget* host)
{
    return Placeholder(host, "FrameViewerOptions", "Frame Viewer Options");
}

bool FrameViewerExists() { return false; }
void FrameViewerStopAllPanes() {}
void FrameViewerShowPerformance() {}
void FrameViewerCopyPaneToOptions() {}
void FrameViewerApplyOptions() {}
int PaneRequestedFrameRate(QObject*) { return 40; }
double PaneFrameTime(QObject*) { return 0; }
std::function<void()> FrameViewerOptionsSnapshot() { return [] {}; }

bool SceneViewerExists() { return false; }
void SceneViewerImportFrames() {}
void SceneViewerExportFrame() {}
void SceneViewerExportScene() {}
void SceneViewerExportAllFrames() {}
void SceneViewerImportTracks() {}
void SceneViewerExportTracks() {}

} // namespace mirel
