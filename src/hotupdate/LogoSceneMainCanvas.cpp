#include "hotupdate/LogoSceneMainCanvas.h"

void LogoSceneMainCanvas::Start() {
    if (loadDllProgressText) loadDllProgressText->SetText("");
}

// Appends at most one unread line per frame: three lines logged together take three frames to
// appear, in order, with logReadIndex marking the next.
void LogoSceneMainCanvas::Update() {
    if (!loadDllProgressText || !hotUpdateLoad) return;
    const auto& lines = hotUpdateLoad->logList;
    if (logReadIndex < static_cast<int>(lines.size())) {
        loadDllProgressText->SetText(loadDllProgressText->text() + "\n" + lines[static_cast<std::size_t>(logReadIndex)]);
        ++logReadIndex;
    }
}
