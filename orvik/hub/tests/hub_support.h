/*
 * Builds editor tests around one THubFixture: it installs scripted prompt answers, makes a new
 * model and then attaches a TRecorder, so tests read the hub's notifications in order from
 * recorder.events() and its questions from prompts.asked. Because the observer is added after
 * NewModel, the constructor's own model creation is never logged. Helper methods then grow the
 * model by hand with vertices, triangles and scenes of copied frames. Members are declared
 * prompts, hub, recorder, so all three exist before the constructor body wires them together.
 */
#pragma once
// Helpers of the hub tests: a recording observer, a hub with scripted answers and a
// small model built by hand (scenes of copies of the base frame, a strip of triangles).
#include <memory>
#include <string>
#include <vector>

#include "orvik/hub/MDLEdit.h"
#include "platform/core/prompts.h"

namespace hub_test {

// Records the name of every event it receives, in order, into a shared log.
class TRecorder {
public:
    // With no log given the recorder writes into its own vector; several recorders can share one
    // log, the tag prefix telling their entries apart.
    explicit TRecorder(std::vector<std::string>* log = nullptr, const std::string& tag = {})
        : log_(log ? log : &own), tag_(tag)
    {
        using orvik::TMDLObserver;
        // on(name) makes one handler per event; name is a string literal, so the captured pointer
        // stays valid, and each call stores the sender and tag plus name.
        auto on = [this](const char* name) {
            return [this, name](TMDLObserver* sender) {
                senders.push_back(sender);
                log_->push_back(tag_ + name);
            };
        };
        observer.OnCurrentColorChange = on("CurrentColor");
        observer.OnCurrentFrameChange = on("CurrentFrame");
        observer.OnCurrentObjectChange = on("CurrentObject");
        observer.OnCurrentSceneChange = on("CurrentScene");
        observer.OnCurrentSceneNameChange = on("CurrentSceneName");
        observer.OnCurrentSkinChange = on("CurrentSkin");
        observer.OnCurrentSkinNameChange = on("CurrentSkinName");
        observer.OnCurrentSkinVertexChange = on("CurrentSkinVertex");
        observer.OnCurrentToolChange = on("CurrentTool");
        observer.OnCurrentTriangleChange = on("CurrentTriangle");
        observer.OnCurrentVertexChange = on("CurrentVertex");
        observer.OnFrameCountChange = on("FrameCount");
        observer.OnGammaChange = on("Gamma");
        observer.OnJointsChange = on("Joints");
        observer.OnMDLChange = on("MDL");
        observer.OnModifyChange = on("Modify");
        observer.OnObjectCountChange = on("ObjectCount");
        observer.OnObjectNamesChange = on("ObjectNames");
        observer.OnObjectVisibilityChange = on("ObjectVisibility");
        observer.OnPaletteChange = on("Palette");
        observer.OnPantsColorChange = on("PantsColor");
        observer.OnSceneCountChange = on("SceneCount");
        observer.OnSelectionChange = on("Selection");
        observer.OnShirtColorChange = on("ShirtColor");
        observer.OnSkinCountChange = on("SkinCount");
        observer.Enabled = true;
    }
    // Both work on the shared log, so clearing through one recorder clears it for all that share
    // it; senders is not cleared.
    std::vector<std::string>& events() { return *log_; }
    void clear() { log_->clear(); }

    orvik::TMDLObserver observer;
    std::vector<orvik::TMDLObserver*> senders;
    std::vector<std::string> own;

private:
    std::vector<std::string>* log_;
    std::string tag_;
};

using Events = std::vector<std::string>;

// A hub with a new model, scripted answers and a recorder attached.
struct THubFixture {
    // Prompts are set before NewModel so any question the hub asks is answered from the script.
    THubFixture()
    {
        hub.SetPrompts(&prompts);
        hub.NewModel();
        hub.AddObserver(&recorder.observer);
    }
    orvik::TMDL& model() { return *hub.Model; }
    orvik::TMDLFrameList& frames() { return *hub.Model->Frames; }

    // Scenes after the "skin" scene, each of copies of frame 0 named name1, name2, ...
    void addScene(const std::string& name, int count)
    {
        orvik::TMDLFrameList& f = frames();
        // Each new frame is a copy of frame 0; RebuildIndex runs after adding so FrameCount
        // includes them, and then every frame index, not only the new ones, goes to
        // ReceiveChanges.
        orvik::TMDLFrameGroup* scene = f.AddScene();
        for (int k = 0; k < count; ++k) {
            auto frame = std::make_unique<orvik::TMDLFrame>(hub.Model.get());
            frame->Assign(*f.Frames(0));
            frame->SetName(name + std::to_string(k + 1));
            scene->Add(std::move(frame));
        }
        f.RebuildIndex();
        for (int i = 0; i < f.FrameCount; ++i)
            hub.Model->Objects->ReceiveChanges(i);
    }

    // n vertices at (i, 0, 0), owned by the root object.
    void addVertices(int n)
    {
        for (int i = 0; i < n; ++i)
            frames().AddVertex(orvik::MakeVertex(float(i), 0, 0), 0);
    }

    // Skin vertex indices default to 0; the index Add gives the triangle is returned.
    int addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t sa = 0, std::uint32_t sb = 0,
                    std::uint32_t sc = 0)
    {
        orvik::TMDLTriangle t;
        t.Vertices[0] = a, t.Vertices[1] = b, t.Vertices[2] = c;
        t.SkinVertices[0] = sa, t.SkinVertices[1] = sb, t.SkinVertices[2] = sc;
        return hub.Model->Triangles->Add(t);
    }

    // The selection is cleared first, so only the listed vertices end up selected.
    void selectVertices(std::initializer_list<int> vs)
    {
        frames().ClearVertexSelection();
        for (int v : vs)
            frames().VertexInfo(v).Selected = 1;
    }

    std::vector<std::string> frameNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < frames().FrameCount; ++i)
            names.push_back(frames().Frames(i)->GetName());
        return names;
    }

    plat::ScriptedPrompts prompts;
    orvik::TMDLEditor hub;
    TRecorder recorder;
};

} // namespace hub_test
