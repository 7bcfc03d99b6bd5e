/*
 * Checks rotation order, world and local values, the rules of the parent-child hierarchy, and the
 * replacement of an object's transform by a subclass. Expected values are worked out by hand for
 * small trees of one to four objects. The order of calls matters within a test, since later checks
 * build on the hierarchy and the values that earlier steps left behind.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// The values come from sines and cosines of right angles, which floats do not hit exactly, hence a
// tolerance instead of equality.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class TransformTest : public ::testing::Test {
protected:
    engine::EngineResetScope scope;
};

TEST_F(TransformTest, EulerAnglesRoundTripAndFollowTheEnginesAxisOrder) {
    const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 90, 0}, {10, 20, 30}, {350, 45, 270}, {90, 30, 0}};
    for (const Vector3 e : cases) {
        const Quaternion q = Quaternion::Euler(e);
        // Compares rotations, not angles, because several angle triples can describe one rotation.
        // At x = 90, as in the last case, the y and z turns share an axis and can be traded for
        // one another.
        EXPECT_TRUE(Quaternion::Euler(q.eulerAngles()) == q) << e.ToString() << " -> " << q.eulerAngles().ToString();
    }
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    // z first, then x, then y.
    const Quaternion zxy = Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0) * Quaternion::Euler(0, 0, 90);
    EXPECT_TRUE(Quaternion::Euler(90, 90, 90) == zxy);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 45, 0)), 45, 1e-3f);
}

TEST_F(TransformTest, WorldValuesComposeAndSetParentKeepsWorldOrLocalValues) {
    auto parent = GameObject::Create("parent");
    auto& p = parent->transform();
    p.SetLocalPosition({10, 0, 0});
    p.SetLocalEulerAngles({0, 90, 0});
    p.SetLocalScale({2, 2, 2});
    auto child = GameObject::Create("child", &p);
    auto& c = child->transform();
    c.SetLocalPosition({0, 0, 1});
    // The scale makes (0, 0, 1) into (0, 0, 2), the 90 degree turn about y makes that (2, 0, 0),
    // and the parent's position adds 10.
    ExpectNear(c.position(), {12, 0, 0});
    ExpectNear(p.InverseTransformPoint(c.position()), c.localPosition());
    ExpectNear(c.lossyScale(), {2, 2, 2});

    // Keeping world values means that the child's own local values must absorb the parent's scale
    // of 2 and its turn.
    c.SetParent(nullptr, true);
    ExpectNear(c.position(), {12, 0, 0});
    ExpectNear(c.localScale(), {2, 2, 2});
    ExpectNear(c.eulerAngles(), {0, 90, 0});

    // Here the local (12, 0, 0) stays and the world position moves: scaled to 24, turned to (0, 0,
    // -24) and shifted to (10, 0, -24).
    c.SetParent(&p, false);
    ExpectNear(c.localPosition(), {12, 0, 0});
    ExpectNear(c.position(), p.TransformPoint({12, 0, 0}));

    c.SetPosition({0, 5, 0});
    ExpectNear(c.position(), {0, 5, 0});
}

TEST_F(TransformTest, HierarchyOrderFindAndRefusedParents) {
    auto root = GameObject::Create("root");
    auto& r = root->transform();
    auto a = GameObject::Create("a", &r);
    auto b = GameObject::Create("b", &r);
    auto c = GameObject::Create("c", &b->transform());
    EXPECT_EQ(r.childCount(), 2);
    EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
    a->transform().SetAsLastSibling();
    EXPECT_EQ(r.GetChild(0), &b->transform());
    EXPECT_EQ(r.GetChild(1), &a->transform());
    // An index past the last child answers null, so callers can test the result.
    EXPECT_EQ(r.GetChild(2), nullptr);
    EXPECT_EQ(r.Find("b/c"), &c->transform());
    EXPECT_EQ(r.Find("b/x"), nullptr);
    c->SetActive(false);
    EXPECT_EQ(r.Find("b/c"), &c->transform());  // finds inactive children too

    // The object c is a descendant of the root, so this request is refused and both links stay as
    // they were.
    r.SetParent(&c->transform());  // a cycle
    EXPECT_EQ(r.parent(), nullptr);
    EXPECT_TRUE(c->transform().IsChildOf(r));

    // Roots have a sibling order within their scene too.
    auto other = GameObject::Create("other");
    // Moving one root to the front pushes the other back by one.
    other->transform().SetAsFirstSibling();
    EXPECT_EQ(other->transform().GetSiblingIndex(), 0);
    EXPECT_EQ(root->transform().GetSiblingIndex(), 1);
}

// A Transform subclass, as UI rectangles are.
class WideTransform : public engine::Transform {
public:
    int extra = 0;

protected:
    // The copy constructor carries over extra along with the base part. Without this override the
    // copy test below could not expect a WideTransform with its value intact.
    std::unique_ptr<engine::Component> CloneComponent() const override {
        return std::unique_ptr<engine::Component>(new WideTransform(*this));
    }
};

TEST_F(TransformTest, AddingATransformSubclassReplacesTheTransformInPlace) {
    auto root = GameObject::Create("root");
    auto node = GameObject::Create("node", &root->transform());
    auto leaf = GameObject::Create("leaf", &node->transform());
    // Created after node, so node keeps index 0 only if the replacement takes over its place
    // instead of being appended.
    GameObject::Create("sibling", &root->transform());
    node->transform().SetLocalPosition({1, 2, 3});
    engine::Ref<engine::Transform> old(&node->transform());

    // The old Transform is gone after this call. Code must fetch node->transform() again instead
    // of keeping a reference from before, while the Ref reads as null.
    auto wide = node->AddComponent<WideTransform>();
    ASSERT_TRUE(wide);
    wide->extra = 5;
    EXPECT_TRUE(old == nullptr);
    EXPECT_EQ(&node->transform(), wide.get());
    EXPECT_TRUE(node->GetComponent<engine::Transform>() == wide);
    EXPECT_EQ(wide->localPosition(), Vector3(1, 2, 3));
    // Links in both directions are moved to the new object: the leaf's parent and the node's own
    // parent.
    EXPECT_EQ(leaf->transform().parent(), wide.get());
    EXPECT_EQ(wide->parent(), &root->transform());
    EXPECT_EQ(wide->GetSiblingIndex(), 0);

    auto copy = engine::Object::Instantiate(node);
    auto* copied = dynamic_cast<WideTransform*>(&copy->transform());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->extra, 5);
    EXPECT_EQ(copied->childCount(), 1);
}

}  // namespace
}  // namespace enginetest
