/*
 * Marks its own object to survive scene loads as soon as it wakes, and destroys it on the quit
 * event.
 */
#include "corekit/Sdk/Module/PopWindow/SDKUIManager.h"

#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace CoreKit::Module {

void SDKUIManager::Awake() { engine::Object::DontDestroyOnLoad(&gameObject()); }

void SDKUIManager::OnApplicationQuit() {
    engine::Debug::Log("Application is quitting - Destroying SDKUIManager");
    engine::Object::Destroy(&gameObject());
}

}  // namespace CoreKit::Module
