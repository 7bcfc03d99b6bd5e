/*
 * Checks scene loading (single, additive and asynchronous), start-up hooks, and copying object
 * trees from templates. Two registered scenes build objects whose Recorder components write their
 * lifecycle calls to a shared journal, so a test can compare the exact order of events with a
 * list. Loads are requested first and take effect while the engine ticks, which is why the tests
 * tick between a request and its checks. The instantiate tests use Pointer components to see
 * whether references were redirected into the copy.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Recorder.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "engine/RuntimeInitialize.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;
using engine::LoadSceneMode;
using engine::Object;
using engine::Ref;
using engine::SceneManager;
using ::testing::ElementsAre;

// Registers scene A, with one recording root, and scene B, with a recording root and child. The
// tests choose which one to start or load.
class Scenes : public ::testing::Test {
protected:
    engine::EngineResetScope scope;
    // Members are destroyed in reverse order, so the fixture lets go of the journal before scope
    // ends. Shared ownership means that a component holding a copy of the pointer can still write
    // to it then.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    void SetUp() override {
        SceneManager::RegisterScene("A", [this](engine::Scene) {
            GameObject::Create("a-root")->AddComponent<Recorder>(journal, "a");
        });
        SceneManager::RegisterScene("B", [this](engine::Scene) {
            auto root = GameObject::Create("b-root");
            root->AddComponent<Recorder>(journal, "b");
            GameObject::Create("b-child", &root->transform())->AddComponent<Recorder>(journal, "b2");
            // Awake waits for the whole scene: nothing of it has run while the builder works.
            const bool early = std::any_of(journal->begin(), journal->end(),
                                           [](const std::string& e) { return e.rfind("b.", 0) == 0; });
            journal->push_back(early ? "hooks-ran-early" : "scene-built");
        });
    }
    // The scene builders capture the fixture through this, so they must be unregistered before it
    // is destroyed.
    void TearDown() override {
        SceneManager::UnregisterScene("A");
        SceneManager::UnregisterScene("B");
    }
};

TEST_F(Scenes, SingleLoadKeepsOnlyDontDestroyOnLoadObjects) {
    Engine::Start("A");
    auto kept = GameObject::Create("kept");
    auto keptChild = GameObject::Create("kept-child", &kept->transform());
    // Marking the root is enough: its child survives the load with it, as the check on keptChild
    // shows.
    Object::DontDestroyOnLoad(kept);
    auto doomed = GameObject::Create("doomed");
    Ref<GameObject> aRoot = GameObject::Find("a-root");
    ASSERT_TRUE(aRoot);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
    // Drops what starting scene A recorded, so the list below begins with the unloading of A.
    journal->clear();

    SceneManager::LoadScene("B");
    EXPECT_TRUE(aRoot);  // the load happens at the next frame
    Engine::Tick(0.01f);
    // A Ref compares equal to null once its object is destroyed, even though the handle itself
    // still exists.
    EXPECT_TRUE(aRoot == nullptr);
    EXPECT_TRUE(doomed == nullptr);
    EXPECT_TRUE(kept && keptChild);
    EXPECT_EQ(kept->scene().name(), "DontDestroyOnLoad");
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
    // The kept objects report a scene of their own, yet it is not included in the count.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // A is torn down before B is built. Awake and OnEnable then run as a pair for one object
    // before the next object's turn, while Start, Update and LateUpdate each pass over both
    // objects before the next phase begins. All of it happens in a single tick.
    EXPECT_THAT(*journal, ElementsAre("a.OnDisable", "a.OnDestroy", "scene-built", "b.Awake", "b.OnEnable",
                                      "b2.Awake", "b2.OnEnable", "b.Start", "b2.Start", "b.Update", "b2.Update",
                                      "b.LateUpdate", "b2.LateUpdate"));

    // Additive keeps B and its active scene.
    SceneManager::LoadScene("A", LoadSceneMode::Additive);
    Engine::Tick(0.01f);
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
    // The two recorders of B plus the one in the newly added A.
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>().size(), 3u);

    engine::LogCapture log;
    SceneManager::LoadScene("Nowhere");
    // An unknown name is logged by the call itself; no tick is needed to see it.
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Nowhere"));
    Object::DontDestroyOnLoad(keptChild);  // only roots can be kept
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "root"));
}

// Progress climbs to 0.9 while loading and reaches 1 on activation, so an operation that may not
// activate waits at 0.9.
TEST_F(Scenes, AsyncLoadCompletesOnALaterFrameWithRisingProgress) {
    Engine::Start("A");
    SceneManager::SetAsyncLoadFrames(3);
    auto op = SceneManager::LoadSceneAsync("B");
    int completions = 0;
    // By the time the callback runs, the new scene is already active, so a caller may look up its
    // objects there.
    op.OnCompleted([&](const engine::AsyncOperation& done) {
        ++completions;
        EXPECT_TRUE(done.isDone());
        EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
    });
    std::vector<float> progress;
    // The cap of 10 samples turns a load that never finishes into a failed comparison instead of
    // an endless loop.
    while (!op.isDone() && progress.size() < 10) {
        progress.push_back(op.progress());
        Engine::Tick(0.01f);
    }
    // Samples are taken before each tick. Three load frames share 0.9, so they read 0, 0.3 and
    // 0.6, and the third tick completes the load.
    EXPECT_THAT(progress, ::testing::Pointwise(::testing::FloatNear(1e-6f), std::vector<float>{0.0f, 0.3f, 0.6f}));
    EXPECT_FLOAT_EQ(op.progress(), 1.0f);
    EXPECT_EQ(completions, 1);

    auto held = SceneManager::LoadSceneAsync("A");
    held.SetAllowSceneActivation(false);
    // Five ticks are more than the three load frames, so it is the activation flag alone that
    // holds the operation back.
    Engine::TickFrames(5, 0.01f);
    EXPECT_FALSE(held.isDone());
    EXPECT_FLOAT_EQ(held.progress(), 0.9f);
    held.SetAllowSceneActivation(true);
    Engine::Tick(0.01f);
    EXPECT_TRUE(held.isDone());
    EXPECT_FALSE(SceneManager::LoadSceneAsync("Nowhere").IsValid());
}

// Null except while the start-up test runs. The hooks below are registered for the whole test
// program, so they check this pointer and do nothing for other tests.
std::vector<std::string>* g_startupTrace = nullptr;
// Declared ahead of the "alpha" hook, and therefore constructed first, so running in registration
// order would give a different trace from running in name order.
engine::RuntimeInitializeOnLoad g_before2{engine::RuntimeInitializeLoadType::BeforeSceneLoad, "zeta", [] {
                                              if (g_startupTrace) g_startupTrace->push_back("before:zeta");
                                          }};
engine::RuntimeInitializeOnLoad g_after{engine::RuntimeInitializeLoadType::AfterSceneLoad, "after", [] {
                                            if (!g_startupTrace) return;
                                            g_startupTrace->push_back("after:" + SceneManager::GetActiveScene().name());
                                        }};
// Returning before the objects are created matters as much as skipping the trace: otherwise a Hub
// would turn up in other tests that start the engine.
engine::RuntimeInitializeOnLoad g_before1{engine::RuntimeInitializeLoadType::BeforeSceneLoad, "alpha", [] {
                                              if (!g_startupTrace) return;
                                              g_startupTrace->push_back("before:alpha");
                                              // Kept across loads, as a hub created at start-up is.
                                              Object::DontDestroyOnLoad(GameObject::Create("Hub"));
                                              GameObject::Create("EarlyInFirstScene");
                                          }};

TEST_F(Scenes, StartupHooksRunAroundTheFirstSceneInNameOrder) {
    std::vector<std::string> trace;
    // Points at a local, so it is cleared straight after Start and cannot dangle once the test
    // returns.
    g_startupTrace = &trace;
    Engine::Start("A");
    g_startupTrace = nullptr;
    EXPECT_THAT(trace, ElementsAre("before:alpha", "before:zeta", "after:A"));
    EXPECT_TRUE(GameObject::Find("Hub"));
    EXPECT_TRUE(GameObject::Find("a-root"));
    // An object made before the first scene exists ends up in that scene, unlike the Hub, which
    // was marked to be kept.
    auto early = GameObject::Find("EarlyInFirstScene");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->scene().name(), "A");
}

// ---- Instantiate and resources --------------------------------------------------------------

class Pointer : public engine::Cloneable<Pointer> {
public:
    Ref<GameObject> target;
    int value = 0;
    // Written once in Awake, so it records what was reachable at that moment and not what became
    // reachable later.
    bool sawTargetInAwake = false;

protected:
    // On the copy, target still names the original's object at this point. Remap answers the
    // counterpart for an object inside the copied tree and gives back the same reference for one
    // outside it.
    void OnCloned(const engine::CloneMap& map) override { target = map.Remap(target); }
    // Comes out true only if the reference has been set and the target object already has its
    // Pointer when Awake runs.
    void Awake() override { sawTargetInAwake = target && target->GetComponent<Pointer>(); }
};

// Derives straight from Component, without the Cloneable base, so a copy has to leave it out.
class NotCloneable : public engine::Component {};

TEST_F(Scenes, InstantiateDeepCopiesATreeAndRemapsInnerReferences) {
    Engine::Start();
    auto outside = GameObject::Create("outside");
    engine::Resources::RegisterTemplate("Prefabs/Window", [&](GameObject& root) {
        root.transform().SetLocalPosition({1, 2, 3});
        auto content = GameObject::Create("content", &root.transform());
        auto text = GameObject::Create("Text", &content->transform());
        text->AddComponent<Pointer>()->value = 7;
        auto p = root.AddComponent<Pointer>();
        // The two targets cover both outcomes of remapping: this one lies inside the tree, while
        // the one on "far" points at an object outside it.
        p->target = text;
        root.AddComponent<NotCloneable>();
        auto far = GameObject::Create("far", &root.transform());
        far->AddComponent<Pointer>()->target = outside;
        far->SetActive(false);
    });
    auto templ = engine::Resources::Load("Prefabs/Window");
    ASSERT_TRUE(templ);
    EXPECT_FALSE(templ->GetComponent<Pointer>()->sawTargetInAwake);  // templates run no hooks
    EXPECT_TRUE(engine::Resources::Load("Prefabs/Window") == templ);
    EXPECT_TRUE(engine::Resources::Load("Prefabs/Missing") == nullptr);
    // Passing true includes inactive objects in the search, and even so the template's components
    // are not found.
    EXPECT_TRUE(Object::FindObjectsOfType<Pointer>(true).empty());

    auto canvas = GameObject::Create("canvas");
    canvas->transform().SetLocalPosition({100, 0, 0});
    engine::LogCapture log;
    // With false the copy keeps its local values under the new parent: local (1, 2, 3) below a
    // canvas at (100, 0, 0) gives world (101, 2, 3).
    auto copy = Object::Instantiate(templ, &canvas->transform(), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Window(Clone)");
    EXPECT_TRUE(copy->transform().parent() == &canvas->transform());
    EXPECT_EQ(copy->transform().localPosition(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(copy->transform().position(), engine::Vector3(101, 2, 3));
    auto text = copy->transform().Find("content/Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetComponent<Pointer>()->value, 7);
    auto rootPointer = copy->GetComponent<Pointer>();
    EXPECT_TRUE(rootPointer->target == Ref<GameObject>(&text->gameObject()));  // inside the tree: the copy
    EXPECT_TRUE(rootPointer->sawTargetInAwake);                               // Awake saw the whole tree
    auto far = copy->transform().Find("far");
    EXPECT_FALSE(far->gameObject().activeSelf());
    EXPECT_TRUE(far->GetComponent<Pointer>()->target == outside);  // outside the tree: unchanged
    // The component that cannot be copied is dropped with an error in the log, and the rest of the
    // copy still succeeds.
    EXPECT_FALSE(copy->GetComponent<NotCloneable>());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "NotCloneable"));

    // A component copy answers the matching component of the copied tree.
    auto second = Object::Instantiate(templ->GetComponent<Pointer>());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->gameObject().name(), "Window(Clone)");
    EXPECT_EQ(second->transform().position(), engine::Vector3(1, 2, 3));
    EXPECT_NE(second->GetInstanceID(), templ->GetComponent<Pointer>()->GetInstanceID());

    engine::Resources::RegisterTextAsset("Config/project.bytes", "abc");
    auto asset = engine::Resources::LoadTextAsset("Config/project.bytes");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name(), "project.bytes");
    EXPECT_EQ(asset->text(), "abc");
    EXPECT_EQ(engine::Resources::LoadTextAsset("Config/none"), nullptr);
    // The template builder refers to a local of this test, so its registration must not outlast
    // the test body.
    engine::Resources::Clear();
}

// The copy becomes part of the tree it is copied from. Were it attached before the children had
// been walked, it would find itself among them, so the child counts prove that the source was
// taken as it stood before the call.
TEST_F(Scenes, InstantiateUnderItselfOrADescendantCopiesTheTreeAsItWas) {
    Engine::Start();
    for (const char* parentPath : {"", "leaf"}) {
        SCOPED_TRACE(parentPath);
        auto node = GameObject::Create("node");
        GameObject::Create("leaf", &node->transform());
        // An empty path selects the node itself; "leaf" selects its child, where a copy that
        // included itself would show up under the copied leaf.
        engine::Transform* parent = *parentPath ? node->transform().Find(parentPath) : &node->transform();
        auto copy = Object::Instantiate(node, parent);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->transform().parent() == parent);
        ASSERT_EQ(copy->transform().childCount(), 1);
        EXPECT_EQ(copy->transform().GetChild(0)->gameObject().name(), "leaf");
        EXPECT_EQ(copy->transform().GetChild(0)->childCount(), 0);
        // Takes the copy along, since it hangs below node, and leaves nothing for the next round.
        Object::DestroyImmediate(node);
    }
}

}  // namespace
}  // namespace enginetest
