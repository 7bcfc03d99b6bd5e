/*
 * Registers the boot scene during static initialisation and builds it in code: a loader object,
 * and a canvas object with a text and a button as children.
 */
#include "hotupdate/BootScene.h"

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "hotupdate/HotUpdateLoad.h"
#include "hotupdate/LogoSceneMainCanvas.h"
#include "ui/Button.h"
#include "ui/Text.h"

namespace {
const engine::SceneRegistration registration{BootScene::kName, &BootScene::Build};
}  // namespace

void BootScene::Build(engine::Scene) {
    auto loaderObject = engine::GameObject::Create("HotUpdateLoad");
    auto loader = loaderObject->AddComponent<HotUpdateLoad>();

    auto canvasObject = engine::GameObject::Create("LogoSceneMainCanvas");
    auto canvas = canvasObject->AddComponent<LogoSceneMainCanvas>();
    auto text = engine::GameObject::Create("LoadDllProgressText", &canvasObject->transform())->AddComponent<platform::Text>();
    auto button = engine::GameObject::Create("EnterButton", &canvasObject->transform())->AddComponent<platform::Button>();
    // The canvas shows nothing until both its text and its loader are set, so these assignments
    // connect the log to the screen.
    canvas->loadDllProgressText = text;
    canvas->hotUpdateLoad = loader;
    canvas->enterButton = button;
}
