/*
 * Pins down the order in which the engine calls component hooks and what handles read once their
 * objects are destroyed. Recorders write their hooks into one shared journal, which the tests
 * empty between phases and compare with the expected sequence. Through onHook a test can act from
 * inside a callback, for instance add a component or destroy an object in the middle of a frame.
 * Awake and OnEnable come as soon as a component is added to an active object, while Start waits
 * for a tick, so many tests clear the journal before the part they check. The last test covers
 * nested log callbacks instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "task/Event.h"

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;
using engine::Object;
using engine::Ref;
using ::testing::ElementsAre;

class Lifecycle : public ::testing::Test {
protected:
    engine::EngineResetScope scope;
    // Each Recorder keeps its own shared pointer to this journal, so the vector lives as long as
    // the fixture or a Recorder still refers to it.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    // Fixed steps stay out of the journals unless a test asks for them.
    void SetUp() override { engine::Time::SetFixedDeltaTime(10); }

    Ref<Recorder> Add(const Ref<GameObject>& go, const std::string& label) {
        return go->AddComponent<Recorder>(journal, label);
    }
    // Empties the vector in place. Swapping in a new journal would leave the existing Recorders
    // writing to the old one.
    Journal Take() {
        Journal out = *journal;
        journal->clear();
        return out;
    }
};

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsBeforeLateUpdateAndUpdatesNextFrame) {
    engine::Time::SetFixedDeltaTime(0.02f);
    auto go = GameObject::Create("host");
    Ref<Recorder> late;
    auto first = Add(go, "A");
    first->onHook = [&](Recorder&, const std::string& hook) {
        // The !late check limits this to one B; without it each later Update of A would add
        // another.
        if (hook == "Update" && !late) late = Add(go, "B");
    };
    EXPECT_THAT(Take(), ElementsAre("A.Awake", "A.OnEnable"));

    // 0.1 s at a 0.02 s step gives five FixedUpdates. B is added during the Update phase, so it
    // wakes at once and starts before LateUpdate, but has no Update in this frame.
    Engine::Tick(0.1f);
    EXPECT_THAT(Take(), ElementsAre("A.Start", "A.FixedUpdate", "A.FixedUpdate", "A.FixedUpdate", "A.FixedUpdate",
                                    "A.FixedUpdate", "A.Update", "B.Awake", "B.OnEnable", "B.Start", "A.LateUpdate",
                                    "B.LateUpdate"));
    Engine::Tick(0.02f);
    EXPECT_THAT(Take(), ElementsAre("A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update", "A.LateUpdate",
                                    "B.LateUpdate"));
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivatedAndDisabledComponentDefersStart) {
    auto go = GameObject::Create("host");
    go->SetActive(false);
    auto r = Add(go, "A");
    EXPECT_TRUE(journal->empty());
    go->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("A.Awake", "A.OnEnable"));

    // Disabling comes before the first tick, so Start is still pending. It stays pending through
    // the disabled frame and runs on the first tick after enabling.
    r->SetEnabled(false);
    EXPECT_THAT(Take(), ElementsAre("A.OnDisable"));
    Engine::Tick(0.01f);
    EXPECT_TRUE(Take().empty());  // never started, no Update while disabled
    r->SetEnabled(true);
    Engine::Tick(0.01f);
    EXPECT_THAT(Take(), ElementsAre("A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"));
}

TEST_F(Lifecycle, AddComponentInsideAwakeRunsTheNewComponentsHooksAtOnce) {
    auto go = GameObject::Create("host");
    // Built by hand because Awake runs inside AddComponent: with Add, onHook could only be set
    // after Awake had passed.
    auto outer = std::make_unique<Recorder>(journal, "A");
    outer->onHook = [&](Recorder& self, const std::string& hook) {
        if (hook == "Awake") self.gameObject().AddComponent<Recorder>(journal, "B");
    };
    go->AddComponent(std::move(outer));
    // B's hooks are nested between A.Awake and A.OnEnable, because the inner AddComponent finishes
    // before A's Awake returns.
    EXPECT_THAT(Take(), ElementsAre("A.Awake", "B.Awake", "B.OnEnable", "A.OnEnable"));
    EXPECT_EQ(go->GetComponents<Recorder>().size(), 2u);
}

TEST_F(Lifecycle, DeferredDestroyWaitsForFrameEndThenHandlesReadNull) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child", &parent->transform());
    auto rp = Add(parent, "P");
    auto rc = Add(child, "C");
    Ref<engine::Transform> childTransform(&child->transform());
    // This frame uses up the Start calls, so the journal checked below holds a plain frame.
    Engine::Tick(0.01f);
    journal->clear();

    rp->onHook = [&](Recorder& self, const std::string& hook) {
        // Destroy only marks the object here. At the end of the frame OnDisable runs through the
        // whole subtree before the first OnDestroy, parent before child.
        if (hook == "Update") Object::Destroy(&self.gameObject());
    };
    Engine::Tick(0.01f);
    // The child still updates and late-updates this frame; destruction comes at the frame's end.
    EXPECT_THAT(Take(), ElementsAre("P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate", "P.OnDisable",
                                    "C.OnDisable", "P.OnDestroy", "C.OnDestroy"));
    EXPECT_TRUE(parent == nullptr);
    EXPECT_TRUE(child == nullptr);
    EXPECT_TRUE(rc == nullptr);
    EXPECT_TRUE(childTransform == nullptr);
    EXPECT_EQ(rp, rc);  // both read as none
    // Comparing a dead handle is allowed, but calling through it throws.
    EXPECT_THROW(rc->enabled(), engine::MissingReferenceException);
    Engine::Tick(0.01f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, DestroyImmediateOfOwnObjectInsideAHookIsSafe) {
    auto go = GameObject::Create("self");
    auto r = Add(go, "A");
    Add(go, "B");
    bool afterDestroy = false;
    // DestroyImmediate runs both Recorders' OnDisable and OnDestroy before it returns, so B gets
    // no Update and neither gets a LateUpdate. B.Start is still there, since starts come before
    // the first Update.
    r->onHook = [&](Recorder& self, const std::string& hook) {
        if (hook != "Update") return;
        Object::DestroyImmediate(&self.gameObject());
        // Our own memory is still valid here; only handles read null.
        afterDestroy = self.IsDestroyed() && self.label_ == "A";
    };
    journal->clear();
    Engine::Tick(0.01f);
    EXPECT_TRUE(afterDestroy);
    EXPECT_TRUE(go == nullptr);
    EXPECT_THAT(Take(), ElementsAre("A.Start", "B.Start", "A.Update", "A.OnDisable", "B.OnDisable", "A.OnDestroy",
                                    "B.OnDestroy"));
}

TEST_F(Lifecycle, DestroyingChildrenWhileWalkingThemAndTheParentDuringChildHooks) {
    auto parent = GameObject::Create("parent");
    for (int i = 0; i < 4; ++i) Add(GameObject::Create("c" + std::to_string(i), &parent->transform()), "C" + std::to_string(i));
    // Each pass removes a child from the parent being walked, so the loop relies on children()
    // staying usable as the list shrinks. A count of 0 shows that none was skipped.
    for (auto& child : parent->transform().children()) Object::DestroyImmediate(&child->gameObject());
    EXPECT_EQ(parent->transform().childCount(), 0);

    auto child = GameObject::Create("late", &parent->transform());
    auto rc = Add(child, "L");
    rc->onHook = [&](Recorder&, const std::string& hook) {
        // Destroying the parent reaches the same child again while it is already being destroyed.
        // L must still get one OnDisable and one OnDestroy, not two.
        if (hook == "OnDisable") Object::DestroyImmediate(parent);  // parent goes while its child is mid-destroy
    };
    journal->clear();
    Object::DestroyImmediate(child);
    EXPECT_TRUE(parent == nullptr);
    EXPECT_THAT(Take(), ElementsAre("L.OnDisable", "L.OnDestroy"));
}

TEST_F(Lifecycle, DestroyOfComponentDuringIterationSkipsItAndKeepsOthers) {
    auto go = GameObject::Create("host");
    auto a = Add(go, "A");
    auto b = Add(go, "B");
    auto c = Add(go, "C");
    // The hook fires in the first tick already, so B goes there, and that tick's entries are
    // cleared. In the second tick b reads null when it is passed in, and the frame carries on with
    // A and C.
    a->onHook = [&](Recorder&, const std::string& hook) {
        if (hook == "Update") Object::DestroyImmediate(b);
    };
    Engine::Tick(0.01f);
    journal->clear();
    Engine::Tick(0.01f);
    EXPECT_THAT(Take(), ElementsAre("A.Update", "C.Update", "A.LateUpdate", "C.LateUpdate"));
    EXPECT_EQ(go->GetComponents<Recorder>().size(), 2u);
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheSubtreeAndNeverAwakenedComponentsGetNoOnDestroy) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child", &parent->transform());
    Add(child, "C");
    // Deactivation changes what the child gets from its parent, not its own flag:
    // activeInHierarchy turns false while activeSelf stays true.
    parent->SetActive(false);
    EXPECT_THAT(Take(), ElementsAre("C.Awake", "C.OnEnable", "C.OnDisable"));
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    auto sleeper = GameObject::Create("sleeper", &parent->transform());
    Add(sleeper, "S");
    Object::DestroyImmediate(parent);
    // C is already disabled by the deactivation, so destroying it adds no second OnDisable.
    EXPECT_THAT(Take(), ElementsAre("C.OnDestroy"));  // S never woke, so it gets no OnDestroy
}

TEST_F(Lifecycle, FindObjectsAndComponentsInChildrenFollowHierarchyOrderAndActivity) {
    auto root = GameObject::Create("root");
    auto a = GameObject::Create("a", &root->transform());
    auto b = GameObject::Create("b", &root->transform());
    auto a1 = GameObject::Create("a1", &a->transform());
    // Components are added in the order B, A1, R on purpose. The expected R, A1, B can then only
    // come from walking the hierarchy depth first, not from creation order.
    Add(b, "B");
    Add(a1, "A1");
    Add(root, "R");
    b->SetActive(false);

    auto labels = [](const std::vector<Ref<Recorder>>& list) {
        std::vector<std::string> out;
        for (auto& r : list) out.push_back(r->label_);
        return out;
    };
    EXPECT_THAT(labels(root->GetComponentsInChildren<Recorder>()), ElementsAre("R", "A1"));
    EXPECT_THAT(labels(root->GetComponentsInChildren<Recorder>(true)), ElementsAre("R", "A1", "B"));
    EXPECT_THAT(labels(Object::FindObjectsOfType<Recorder>()), ElementsAre("R", "A1"));
    // The search starts at the object itself, so a1 finds its own Recorder before the one on root.
    EXPECT_EQ(a1->GetComponentInParent<Recorder>()->label_, "A1");
    EXPECT_TRUE(GameObject::Find("root/a/a1") == a1);
    EXPECT_TRUE(GameObject::Find("a1") == a1);
    EXPECT_TRUE(GameObject::Find("root/b") == nullptr);  // inactive
    EXPECT_EQ(a1->GetPath(), "root/a/a1");
}

class Listener : public engine::Component {
public:
    std::vector<int> heard;
    void OnValue(int value) { heard.push_back(value); }
};

TEST_F(Lifecycle, EventHandlersOfADestroyedComponentAreSkippedAndDropped) {
    platform::Event<int> changed;
    auto gone = GameObject::Create("gone")->AddComponent<Listener>();
    auto kept = GameObject::Create("kept")->AddComponent<Listener>();
    changed.Add(gone.get(), &Listener::OnValue);
    changed.Add(kept.get(), &Listener::OnValue);
    changed.Raise(1);
    Object::DestroyImmediate(&gone->gameObject());
    // The second Raise skips the handler of the destroyed component, and by the time Count is read
    // that entry has gone.
    changed.Raise(2);
    EXPECT_THAT(kept->heard, ElementsAre(1, 2));
    EXPECT_EQ(changed.Count(), 1u);
}

TEST_F(Lifecycle, ShutdownDestroysLeftoversInCreationOrder) {
    Engine::Start();
    auto maker = Add(GameObject::Create("maker"), "maker");
    // The maker creates twenty new objects while shutdown is already destroying things, so
    // Shutdown must also deal with objects that appear during its own work.
    maker->onHook = [this](Recorder&, const std::string& hook) {
        if (hook != "OnDestroy") return;
        for (int i = 0; i < 20; ++i) Add(GameObject::Create("left"), "L" + std::to_string(i));
    };
    Engine::Shutdown();
    Journal destroyed;
    for (const auto& entry : Take())
        if (entry.rfind("L", 0) == 0 && entry.ends_with(".OnDestroy")) destroyed.push_back(entry);
    ASSERT_EQ(destroyed.size(), 20u);
    // With twenty labels creation order differs from text order: L2 must come before L10.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(destroyed[i], "L" + std::to_string(i) + ".OnDestroy");
}

TEST_F(Lifecycle, EntriesLoggedInsideALogCallbackReachTheOtherCallbacks) {
    std::vector<std::string> first, second;
    const auto a = engine::Debug::AddLogCallback([&](const std::string& message, const std::string&, engine::LogType) {
        first.push_back(message);
        if (message == "outer") engine::Debug::Log("from first");
    });
    const auto b = engine::Debug::AddLogCallback([&](const std::string& message, const std::string&, engine::LogType) {
        second.push_back(message);
        if (message == "from first") engine::Debug::Log("from second");
    });
    // "outer" reaches the first callback, which logs "from first". The first is still running, so
    // that goes to the second alone, and its "from second" finds both busy. Then "outer" moves on
    // to the second callback, which is why it comes last there.
    engine::Debug::Log("outer");
    engine::Debug::RemoveLogCallback(a);
    engine::Debug::RemoveLogCallback(b);
    // "from second" would only reach callbacks already running: nobody, so no loop.
    EXPECT_THAT(first, ElementsAre("outer"));
    EXPECT_THAT(second, ElementsAre("from first", "outer"));
}

}  // namespace
}  // namespace enginetest
