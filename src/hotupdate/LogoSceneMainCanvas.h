#pragma once

// Shows the loader's log on the boot scene, one new line per frame.

#include "engine/Component.h"
#include "engine/Object.h"
#include "hotupdate/HotUpdateLoad.h"
#include "ui/Button.h"
#include "ui/Text.h"

class LogoSceneMainCanvas : public engine::Component {
public:
    engine::Ref<platform::Text> loadDllProgressText;
    engine::Ref<HotUpdateLoad> hotUpdateLoad;
    engine::Ref<platform::Button> enterButton;  // no behaviour of its own

protected:
    void Start() override;
    void Update() override;

private:
    int logReadIndex = 0;
};
