#pragma once

// The UI pass of the frame (Engine.h, after LateUpdate): root canvases take the screen's size and
// their scale factor, then marked layouts are rebuilt (parents before children; marks made while
// layouts rebuild are dropped, as that rebuild settles them), then dirty graphics build their meshes
// (marks made meanwhile wait for the next pass). Canvas::ForceUpdateCanvases runs it at once.

namespace engine {
class RectTransform;
}

namespace platform {

class Graphic;

class CanvasUpdate {
public:
    // Marking the same rectangle or graphic again before the pass is harmless.
    static void RegisterLayoutRebuild(engine::RectTransform& layoutRoot);
    static void RegisterGraphicRebuild(Graphic& graphic);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();
    // Queued work (tests).
    static int PendingLayoutRebuilds();
    static int PendingGraphicRebuilds();

    static void PerformUpdate();
    // Adds the pass to the frame loop (done on first mark).
    static void EnsureRegistered();
};

}  // namespace platform
