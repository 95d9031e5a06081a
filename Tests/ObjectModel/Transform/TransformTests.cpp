// Transforms on real game objects: re-parenting and its messages, capacity rules, sibling order,
// change dispatch, lookups, loading repairs and a randomised run against a naive tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/ObjectModel/Transform/TransformEuler.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TransformTestSupport.h"

namespace
{
typedef std::vector<ReceivedMessage> Messages;

const char* kBefore = "OnBeforeTransformParentChanged";
const char* kChanged = "OnTransformChanged";
const char* kParent = "OnTransformParentChanged";
const char* kChildren = "OnTransformChildrenChanged";

// Filters the shared record by message name and keeps the order of arrival. Tests use it where a
// call also sends other messages, so that an exact list can still be compared for the one message
// under check.
Messages Only(const char* message)
{
    Messages out;
    for (const ReceivedMessage& m : ReceivedMessages())
        if (m.message == message)
            out.push_back(m);
    return out;
}

// Walks the child list in sibling order, so comparing the result checks the order as well as which
// children are there.
std::vector<std::string> ChildNames(Transform& t)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        names.push_back(t.GetChild(i).GetName());
    return names;
}
} // namespace

TEST_F(TransformSceneTest, ReparentingBetweenTwoParentsSendsMessagesInOrder)
{
    // Only c and g are made as listeners, so "OnTransformChanged" can reach only those two. Make
    // empties the message list after each node, so nothing sent while the tree is built shows up
    // in the comparison below.
    Transform* top = Make("top");
    Transform* p1 = Make("p1", top);
    Transform* p2 = Make("p2", top);
    Transform* c = Make("c", p1, true);
    Make("g", c, true);
    ASSERT_TRUE(HierarchyAgreesWithObjectGraph(*top));

    EXPECT_TRUE(c->SetParent(p2, Transform::kWorldPositionStays));
    // The messages come in four rounds: "before" over the moved subtree, then the change masks,
    // then "parent changed" over the subtree again, and last one children notice each for the old
    // and the new parent. Inside a round c precedes its child g. The mask of g is that of c plus
    // 0x10, the bit for a node moved along with its parent: 0x4B | 0x10 = 0x5B.
    Messages expected = {
        {"c", kBefore, 0},         {"g", kBefore, 0},       {"c", kChanged, 0x4B}, {"g", kChanged, 0x5B},
        {"c", kParent, 0},         {"g", kParent, 0},       {"p1", kChildren, 0},  {"p2", kChildren, 0},
    };
    EXPECT_EQ(ReceivedMessages(), expected);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*top));
    EXPECT_EQ(c->GetParent(), p2);

    // Same parent again: accepted, silent. Under its own child: refused, silent, unchanged.
    ReceivedMessages().clear();
    EXPECT_TRUE(c->SetParent(p2));
    // c sits under p2 by now, so both c and its child g lie below p2, and either choice would
    // close a loop. SetParent has to return false and leave p2 under top, without a message or a
    // log entry.
    EXPECT_FALSE(p2->SetParent(c->GetChildrenCount() ? &c->GetChild(0) : c));
    EXPECT_TRUE(ReceivedMessages().empty());
    EXPECT_TRUE(LogCapture::Messages().empty());
    EXPECT_EQ(p2->GetParent(), top);
}

TEST_F(TransformSceneTest, WorldPoseStaysWhenRequested)
{
    Transform* a = Make("a");
    a->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f), Vector3f(1, 2, 3));
    Transform* b = Make("b");
    b->SetLocalTRS(Vector3f(-4, 0, 1), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f), Vector3f(1, 1, 1));
    // Position and rotation are copied before the move, as they are the reference for the
    // comparison afterwards. The scale is left out of the comparison; a has the uneven scale (1,
    // 2, 3).
    Vector3f position = b->GetPosition();
    Quaternionf rotation = b->GetRotation();
    ASSERT_TRUE(b->SetParent(a, Transform::kWorldPositionStays));
    EXPECT_TRUE(CompareApproximately(b->GetPosition(), position, 1e-4f));
    EXPECT_TRUE(CompareRotationApproximately(b->GetRotation(), rotation, 1e-4f));

    // The local values now in b are the ones computed to hold its world pose under a. With
    // kLocalValuesStay they survive the move to the root unchanged, and since a root has no parent
    // to add anything, world and local position must then be exactly equal.
    Vector3f local = b->GetLocalPosition();
    ASSERT_TRUE(b->SetParent(nullptr, Transform::kLocalValuesStay));
    EXPECT_EQ(b->GetLocalPosition(), local);
    EXPECT_EQ(b->GetPosition(), local);
}

TEST_F(TransformSceneTest, CapacityRulesWhenTreesJoinAndSplit)
{
    // A three-node root joins a tree of three nodes whose record has capacity 4.
    Transform* tree = Make("tree");
    Transform* t1 = Make("t1", tree);
    Make("t2", t1);
    // Sets the capacity to a known value, whatever building the tree left behind, so that the
    // growth computed below has a fixed starting point.
    tree->SetHierarchyCapacity(4);
    ASSERT_EQ(tree->GetHierarchyCapacity(), 4u);
    Transform* mover = Make("mover");
    Make("m1", mover);
    Make("m2", mover);
    mover->SetHierarchyCapacity(3);
    ASSERT_TRUE(mover->SetParent(t1, Transform::kLocalValuesStay));
    // The joined tree needs 3 + 3 = 6 nodes, which does not fit into 4, so the record grows to
    // twice the need, 2 * 6 = 12. Doubling the old capacity would have given 8.
    EXPECT_EQ(tree->GetHierarchyCapacity(), 12u);
    EXPECT_EQ(tree->GetHierarchyCount(), 6u);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*tree));

    // A five-node subtree leaves into a record of exactly its size, its root at index 0.
    Make("m3", mover);
    // The first child of mover is m1, so the subtree gets a third level. With m3 and m4 added it
    // counts mover, m1, m2, m3 and m4, five nodes.
    Make("m4", &mover->GetChild(0));
    ASSERT_EQ(mover->CountNodesDeep(), 5u);
    ASSERT_TRUE(mover->SetParent(nullptr, Transform::kLocalValuesStay));
    // Leaving does not double anything: the new record has room for exactly the five nodes that
    // left. The next node added to this tree therefore has to make it grow.
    EXPECT_EQ(mover->GetHierarchyCapacity(), 5u);
    EXPECT_EQ(mover->GetIndexInternal(), 0);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*mover));
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*tree));

    // Growth doubles the needed size only when the record is too small.
    struct Case
    {
        uint32_t nodes, extra, capacityBefore, capacityAfter;
    } cases[] = {{6, 3, 8, 18}, {5, 3, 8, 8}};
    // In the first case 6 + 3 = 9 nodes exceed 8, so the capacity becomes 2 * 9 = 18. In the
    // second 5 + 3 = 8 just fit, so it stays at 8; the pair pins the boundary of the comparison.
    for (const Case& cs : cases)
    {
        Transform* r = Make("r");
        // Counts from 1 because r itself is the first of the nodes.
        for (uint32_t i = 1; i < cs.nodes; ++i)
            Make("n", r);
        r->SetHierarchyCapacity(cs.capacityBefore);
        r->EnsureCapacityIncrease(cs.extra);
        EXPECT_EQ(r->GetHierarchyCapacity(), cs.capacityAfter) << cs.nodes;
        EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*r));
    }
}

TEST_F(TransformSceneTest, SiblingOrderMovesTheNodeRangeAndNotifies)
{
    Transform* p = Make("p");
    Transform* a = Make("a", p);
    Transform* b = Make("b", p, true);
    Make("b1", b, true);
    Make("c", p);

    // Index -1 means the last place. b takes its child b1 along, because the nodes of a subtree
    // lie next to each other in pre-order, so the whole range has to move behind c.
    b->SetSiblingIndexInternal(-1, true);
    EXPECT_EQ(ChildNames(*p), (std::vector<std::string>{"a", "c", "b"}));
    // Reordering has its own bit, 0x100. The child b1 gets it together with the inherited bits,
    // 0x100 | 0x11 = 0x111, and the parent hears one children notice after the two change
    // messages.
    Messages expected = {{"b", kChanged, 0x100}, {"b1", kChanged, 0x111}, {"p", kChildren, 0}};
    EXPECT_EQ(ReceivedMessages(), expected);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*p));

    // An index past the end is clamped to the last place: 5 with three children puts a at index 2.
    // The false argument turns the messages off, and from here on only the order and the record
    // are checked.
    a->SetSiblingIndexInternal(5, false);
    EXPECT_EQ(ChildNames(*p), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*p));

    Transform* d = Make("d", p); // c b a d
    d->MoveAfterSiblingInternal(b, false);
    EXPECT_EQ(ChildNames(*p), (std::vector<std::string>{"c", "b", "d", "a"}));
    Transform* c = &p->GetChild(0);
    // Moves c forward past its target. Taking c out first shifts b and d one place down, so the
    // new place has to be counted after the removal: c b d a becomes b d a and then b d c a.
    c->MoveAfterSiblingInternal(d, false);
    EXPECT_EQ(ChildNames(*p), (std::vector<std::string>{"b", "d", "c", "a"}));
    // A null sibling stands for "before everything", so c becomes the first child.
    c->MoveAfterSiblingInternal(nullptr, false);
    EXPECT_EQ(ChildNames(*p), (std::vector<std::string>{"c", "b", "d", "a"}));
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*p));
    EXPECT_EQ(a->GetSiblingIndex(), 3);
    EXPECT_EQ(a->FindPreviousSibling(), d);
}

TEST_F(TransformSceneTest, ChangeDispatchReachesOnlyInterestedNodesWithInheritedBits)
{
    // The listeners are root and d2, with the silent d1 between them. A change at root must pass
    // through d1 to reach d2, while d3 shows that a node without interest gets nothing.
    Transform* root = Make("root", nullptr, true);
    Transform* d1 = Make("d1", root);
    Transform* d2 = Make("d2", d1, true);
    Make("d3", root);

    root->SetLocalPosition(Vector3f(1, 0, 0));
    // The moved node gets its own bit 0x01, and the listener two levels below gets the same bit
    // plus 0x10, giving 0x11.
    EXPECT_EQ(Only(kChanged), (Messages{{"root", kChanged, 0x01}, {"d2", kChanged, 0x11}}));

    ReceivedMessages().clear();
    root->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(Only(kChanged), (Messages{{"root", kChanged, 0x0B}, {"d2", kChanged, 0x1B}}));

    // A descendant with its own pending bits keeps them and loses the moved-with-parent bit.
    ReceivedMessages().clear();
    // Leaves bit 0x02 pending on d2 without sending. The move of root then adds 0x01, and d2 is
    // told 0x03 instead of 0x13, since a node with a change of its own is not reported as merely
    // moved along.
    d2->SetLocalRotationWithoutNotification(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f));
    root->SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(Only(kChanged), (Messages{{"root", kChanged, 0x01}, {"d2", kChanged, 0x03}}));

    // Accumulated bits are delivered per modified subtree.
    ReceivedMessages().clear();
    // d1 is changed but does not listen, and d2 has a pending change of its own. One send from
    // root delivers a single combined notice to d2; root itself was not changed and hears nothing.
    d1->SetLocalPositionWithoutNotification(Vector3f(0, 5, 0));
    d2->SetLocalScaleWithoutNotification(Vector3f(3, 3, 3));
    root->SendTransformChangedToModifiedTransforms();
    EXPECT_EQ(Only(kChanged), (Messages{{"d2", kChanged, 0x09 | 0x01}}));
    ReceivedMessages().clear();
    // The first send used up the pending bits, so a second one without a write in between finds
    // nothing to deliver.
    root->SendTransformChangedToModifiedTransforms();
    EXPECT_TRUE(ReceivedMessages().empty());

    // Unchanged values send nothing; interest follows the supported messages.
    root->SetLocalPosition(Vector3f(2, 0, 0));
    root->SetLocalEulerAngles(Vector3f(0, 0, 0));
    EXPECT_TRUE(ReceivedMessages().empty());
    // Only the position differs here, as rotation and scale are handed back as read. The notice
    // still carries 0x03, because this setter reports position and rotation together once
    // something has changed.
    root->SetLocalTRS(Vector3f(2, 1, 0), root->GetLocalRotation(), root->GetLocalScale());
    EXPECT_EQ(Only(kChanged), (Messages{{"root", kChanged, 0x03}, {"d2", kChanged, 0x13}}));
    ReceivedMessages().clear();
    // Withdraws the interest of root although its recorder component is still attached. The next
    // move is silent for root itself but still reaches d2, so dispatch goes by the interest stored
    // for the node.
    root->SupportedMessagesDidChange(0);
    root->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(Only(kChanged), (Messages{{"d2", kChanged, 0x11}}));
}

// A batch write (values stored without messages, then one send from the root, as an Animator
// writes its bones): each listener whose node or an ancestor changed gets one notice, in
// hierarchy order, and nobody else; what was not listened to leaves nothing pending behind.
TEST_F(TransformSceneTest, ABatchWriteNotifiesEachChangedListenerOnceAndNoOther)
{
    // A node that starts listening: a recorder that handles the message joins its game object.
    auto listen = [this](Transform& t) {
        Ostra::Component* recorder =
            static_cast<Ostra::Component*>(Object::Produce(311, 0, kMemBaseObject, kCreateObjectDefault));
        // Registered for tear-down like the objects from Make. Tear-down runs backwards through
        // the list, so this recorder is destroyed before the game object it joined.
        m_Objects.push_back(recorder);
        GameObject::AddComponentInternal(*t.GetGameObjectPtr(), *recorder);
        t.SupportedMessagesDidChange(kTransformChangedSupported);
    };
    // Once node listens, a send tells it nothing of the changes before; moving `moved` then tells it.
    auto listensWithNothingLeft = [&](Transform& node, Transform& treeRoot, Transform& moved, const Messages& told) {
        // The caller must have emptied the message list and already sent its earlier writes. The
        // send right after the node starts to listen has to be silent; a message here would mean
        // that an old change was still pending on it.
        listen(node);
        treeRoot.SendTransformChangedToModifiedTransforms();
        EXPECT_TRUE(ReceivedMessages().empty());
        // Adds an offset to the current position so that the value surely differs, since writing
        // an equal value counts as no change and would send nothing.
        moved.SetLocalPositionWithoutNotification(moved.GetLocalPosition() + Vector3f(0, 1, 0));
        treeRoot.SendTransformChangedToModifiedTransforms();
        EXPECT_EQ(Only(kChanged), told);
    };
    Transform* root = Make("root", nullptr, true);
    Transform* a = Make("a", root, true);
    Transform* quiet = Make("quiet", root);
    Transform* same = Make("same", root, true);
    Transform* d = Make("d", root, true);
    Make("e", d, true);
    Transform* f = Make("f", root);
    Make("g", f, true);
    Transform* nan = Make("nan", root, true);
    // Clears the changed flags that the nodes may have kept from being set up, so that the flags
    // read after the send show the batch alone. e and g follow separately because they are only
    // reached through their parents.
    for (Transform* t : {root, a, quiet, same, d, f, nan})
        t->SetHasChangedDeprecated(false);
    Transform* g = &f->GetChild(0);
    Transform* e = &d->GetChild(0);
    e->SetHasChangedDeprecated(false);
    g->SetHasChangedDeprecated(false);
    ReceivedMessages().clear();

    a->SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
    quiet->SetLocalPositionWithoutNotification(Vector3f(0, 2, 0));
    // Writes back what is already stored. Such writes must leave neither a pending notice nor a
    // changed flag, even for a node that listens.
    same->SetLocalPositionWithoutNotification(same->GetLocalPosition());
    same->SetLocalRotationWithoutNotification(same->GetLocalRotation());
    same->SetLocalScaleWithoutNotification(same->GetLocalScale());
    d->SetLocalRotationWithoutNotification(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.25f));
    f->SetLocalPositionWithoutNotification(Vector3f(0, 0, 3));
    // NaN compares unequal to everything, itself included, so this write counts as a change and
    // the listener is told 0x01.
    nan->SetLocalPositionWithoutNotification(Vector3f(NAN, 0, 0));
    root->SendTransformChangedToModifiedTransforms();
    // Turning d gives it 0x02, while its child e gets 0x13, because a turned parent also shifts
    // the positions of the nodes below it. g did not change itself but hears of the move of its
    // silent parent f as 0x11. quiet changed without listening and same listened without changing,
    // so both are missing.
    EXPECT_EQ(Only(kChanged), (Messages{{"a", kChanged, 0x01},
                                        {"d", kChanged, 0x02},
                                        {"e", kChanged, 0x13},
                                        {"g", kChanged, 0x11},
                                        {"nan", kChanged, 0x01}}));
    // The changed flag does not depend on interest: quiet and f have it set although they do not
    // listen, and e and g have it through their parents. root and same stay false, since neither
    // they nor a node above them changed.
    const std::vector<bool> changed{root->GetHasChangedDeprecated(), a->GetHasChangedDeprecated(),
                                    quiet->GetHasChangedDeprecated(), same->GetHasChangedDeprecated(),
                                    d->GetHasChangedDeprecated(), e->GetHasChangedDeprecated(),
                                    f->GetHasChangedDeprecated(), g->GetHasChangedDeprecated()};
    EXPECT_EQ(changed, (std::vector<bool>{false, true, true, false, true, true, true, true}));

    // The unheard leaf's change was used up: listening now, it is told nothing more.
    ReceivedMessages().clear();
    listensWithNothingLeft(*quiet, *root, *quiet, Messages{{"quiet", kChanged, 0x01}});

    // A tree where only the root listens: a changed root is still told, changes below it leave
    // nothing pending for a node that listens later.
    Transform* rig = Make("rig", nullptr, true);
    Transform* bone = Make("bone", rig);
    Transform* tip = Make("tip", bone);
    ReceivedMessages().clear();
    bone->SetLocalPositionWithoutNotification(Vector3f(0, 1, 0));
    tip->SetLocalPositionWithoutNotification(Vector3f(0, 1, 0));
    rig->SendTransformChangedToModifiedTransforms();
    EXPECT_TRUE(ReceivedMessages().empty());
    rig->SetLocalPositionWithoutNotification(Vector3f(5, 0, 0));
    rig->SendTransformChangedToModifiedTransforms();
    EXPECT_EQ(Only(kChanged), (Messages{{"rig", kChanged, 0x01}}));
    ReceivedMessages().clear();
    tip->SetLocalPositionWithoutNotification(Vector3f(0, 2, 0));
    rig->SendTransformChangedToModifiedTransforms();
    // tip was written and sent before it began to listen. When bone moves afterwards, the mask is
    // the purely inherited 0x11; a left-over change of its own would have removed the 0x10 bit.
    listensWithNothingLeft(*tip, *rig, *bone, Messages{{"tip", kChanged, 0x11}});
}

TEST_F(TransformSceneTest, LargeSubtreeDispatchUsesTheTemporaryScratchArray)
{
    Transform* root = Make("root", nullptr, true);
    Transform* parent = root;
    // Odd steps hang the new node on root, even steps on the node made just before. That gives a
    // wide, shallow tree of 261 nodes with root. The last step, 259, is odd, so the only other
    // listener is a direct child of root at the far end of the node order.
    for (int i = 0; i < 260; ++i)
        parent = Make("n", i % 2 ? root : parent, i == 259);
    root->SetLocalPosition(Vector3f(0, 1, 0));
    // Exactly root and the last node listen, so two notices mean that the walk covered the whole
    // tree and neither skipped nor repeated a listener.
    EXPECT_EQ(Only(kChanged).size(), 2u);
}

TEST_F(TransformSceneTest, RemovingASubtreeReleasesItsNodes)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Make("a1", a);
    Make("b", root);
    // Remembered before the removal because giving up nodes must not shrink the storage: the count
    // falls from 4 to 2 while the capacity stays as it was.
    uint32_t capacity = root->GetHierarchyCapacity();
    a->RemoveFromParent(Transform::kRemoveChildLinkAndNodes);
    EXPECT_EQ(root->GetHierarchyCount(), 2u);
    EXPECT_EQ(root->GetHierarchyCapacity(), capacity);
    // Only the parent that lost a child is told. The recorders in the removed subtree hear nothing
    // of this kind.
    EXPECT_EQ(Only(kChildren), (Messages{{"root", kChildren, 0}}));
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*root));
}

TEST_F(TransformSceneTest, LookupByNameAndPath)
{
    Transform* top = Make("top");
    Transform* a1 = Make("a", top);
    Transform* a2 = Make("a", top);
    Transform* b = Make("b", a2);
    Transform* leaf = Make("leaf", b);
    (void)a1;
    // Two children are called "a" and only the second has a "b". The search must go back and try
    // the next child of the same name when the rest of the path fails under the first.
    EXPECT_EQ(FindRelativeTransformWithPath(*top, "a/b", false), b);
    EXPECT_EQ(FindRelativeTransformWithPath(*top, "a/b/leaf", false), leaf);
    EXPECT_EQ(FindRelativeTransformWithPath(*top, "", false), top);
    EXPECT_EQ(FindRelativeTransformWithPath(*b, "..", false), a2);
    // Goes up from b to its parent, up again to top, and down to the first child named "a", which
    // is a1 and not the one the path came from.
    EXPECT_EQ(FindRelativeTransformWithPath(*b, "../../a", false), a1);
    // Going above a root yields null, also when more of the path follows, as in the next check.
    EXPECT_EQ(FindRelativeTransformWithPath(*top, "..", false), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(*top, "../a", false), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(*top, "a/x", false), nullptr);
    // The transform given as the base is not part of the path. With a null base the path starts at
    // the root and includes its name, and a transform relative to itself gives the empty path.
    EXPECT_EQ(CalculateTransformPath(*leaf, top), "a/b/leaf");
    EXPECT_EQ(CalculateTransformPath(*leaf, nullptr), "top/a/b/leaf");
    EXPECT_EQ(CalculateTransformPath(*leaf, leaf), "");
    EXPECT_EQ(FindTransformWithName(top, "leaf"), leaf);
    EXPECT_EQ(FindTransformWithName(top, "a"), a1);
    EXPECT_EQ(FindTransformWithName(top, "none"), nullptr);
    // Counts the steps up to the root: leaf, b, a, top makes three steps, so a root has depth 0.
    EXPECT_EQ(GetTransformDepth(*leaf), 3);
    EXPECT_TRUE(IsChildOrSameTransform(leaf, top));
    EXPECT_FALSE(IsChildOrSameTransform(top, leaf));
    EXPECT_FALSE(IsChildOrSameTransform(nullptr, top));
    std::string path;
    // Appending to an empty path adds no separator, so the result is "x/y" and not "/x/y".
    AppendTransformPath(path, "x");
    AppendTransformPath(path, "y");
    EXPECT_EQ(path, "x/y");
}

TEST_F(TransformSceneTest, LoadingRebuildsFromTheObjectGraphAndRepairsLinks)
{
    // Linked as a loader would, then awoken.
    Transform* root = Make("root");
    // Drops the record that Make built. The links below are written directly into the fields, and
    // AwakeFromLoad must find no record yet so that it builds one from those links.
    root->CleanupTransformHierarchy();
    Transform* child = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(child);
    // The rotation has length 2 on purpose; CheckConsistency must normalise it to (0, 0, 0, 1).
    child->SetSerializedLocalValues(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 2), Vector3f(1, 1, 1));
    child->GetParentPtrInternal() = root;
    root->GetChildrenInternal().push_back(child);
    root->GetChildrenInternal().push_back(child);
    root->GetChildrenInternal().push_back(child);
    root->GetChildrenInternal().push_back(nullptr);
    root->CheckConsistency();
    child->CheckConsistency();
    // The list held the child three times and a null once. One entry remains, and each kind of
    // damage is logged once, so the two surplus mentions share a single message.
    EXPECT_EQ(root->GetChildrenCount(), 1u);
    EXPECT_EQ(LogCapture::Count("Transform child is linked multiple times"), 1u);
    EXPECT_EQ(LogCapture::Count("Transform child can't be loaded"), 1u);
    EXPECT_EQ(child->GetSerializedLocalRotation(), Quaternionf(0, 0, 0, 1));

    // Awakening a child is enough: the record is built for the whole tree from its root, so root
    // is valid afterwards without being awoken itself.
    child->AwakeFromLoad(0);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*root));
    EXPECT_EQ(child->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(child->GetHasChangedDeprecated());

    // A load awakening of the root announces the layout change to the whole tree.
    Transform* loaded = Make("loaded", nullptr, true);
    loaded->CleanupTransformHierarchy();
    // The parent has no record at this point, so Make only links the new node and does not awaken
    // it. Both nodes then enter the record through the one AwakeFromLoad that follows.
    Make("part", loaded, true);
    loaded->AwakeFromLoad(0);
    EXPECT_EQ(Only(kChanged), (Messages{{"loaded", kChanged, 0x8B}, {"part", kChanged, 0x9B}}));

    // Runtime values go back to the serialized fields when the record is dropped.
    loaded->SetLocalPosition(Vector3f(7, 8, 9));
    // Drops the record for the whole tree, not for the root alone, which is why the child is
    // checked too. The runtime position (7, 8, 9) has to be written back first or it would be lost
    // with the record.
    loaded->ClearTransformHierarchyAndApplyToSerializedData();
    EXPECT_EQ(loaded->GetHierarchyInternal(), nullptr);
    EXPECT_EQ(loaded->GetChild(0).GetHierarchyInternal(), nullptr);
    EXPECT_EQ(loaded->GetSerializedLocalPosition(), Vector3f(7, 8, 9));

    // Invalid floats become 0; a degenerate rotation becomes the identity.
    float nan = std::nanf("");
    // Each bad component is replaced alone and its good neighbours stay. The rotation turns into
    // (0, 0, 0, 0) that way, which cannot be normalised, so it ends as the identity.
    child->SetSerializedLocalValues(Vector3f(nan, 1, 1), Quaternionf(nan, 0, 0, 0), Vector3f(1, INFINITY, 1));
    child->CheckConsistency();
    EXPECT_EQ(child->GetSerializedLocalPosition(), Vector3f(0, 1, 1));
    EXPECT_EQ(child->GetSerializedLocalScale(), Vector3f(1, 0, 1));
    EXPECT_EQ(child->GetSerializedLocalRotation(), Quaternionf(0, 0, 0, 1));
}

// Loading rebuilds trees deeper and wider than the walks keep on hand: a chain of 40 below a
// root that also has 100 direct children (one of them foreign, linked from a transform that is
// not its father), and the active state of game objects along the whole chain.
TEST_F(TransformSceneTest, LoadingRebuildsDeepAndWideTreesAndAnswersActiveAlongLongChains)
{
    Transform* root = Make("root");
    // Without a record on root, Make only links the nodes that follow. The tree therefore exists
    // purely as links until AwakeFromLoad builds it in one go.
    root->CleanupTransformHierarchy();
    std::vector<Transform*> chain;
    Transform* parent = root;
    for (int i = 0; i < 40; ++i)
        chain.push_back(parent = Make(("deep" + std::to_string(i)).c_str(), parent));
    for (int i = 0; i < 100; ++i)
        Make(("wide" + std::to_string(i)).c_str(), root);
    Transform* stranger = Make("stranger");
    // Puts the foreign link in the middle of the list, between genuine children, so that the
    // repair must go on after dropping it. stranger has no father, so the link from root has no
    // counterpart.
    root->GetChildrenInternal().insert(root->GetChildrenInternal().begin() + 70, stranger);

    chain.back()->AwakeFromLoad(0);
    EXPECT_EQ(LogCapture::Count("child link does not match"), 1u);
    EXPECT_EQ(root->GetChildrenCount(), 101u);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*root));
    // 1 root, 40 in the chain and 100 wide children make 141; stranger is not counted. The chain
    // was linked first, so in pre-order it takes the indexes 1 to 40 directly behind root, and its
    // last node is at 40.
    EXPECT_EQ(root->GetHierarchyCount(), 141u);
    EXPECT_EQ(chain.back()->GetIndexInternal(), 40);

    // The root's game object stays inactive, everything below it is marked active: a look-up from
    // the bottom walks the whole chain up to the root that decides it.
    chain.front()->GetGameObject()->MarkActiveRecursively(true);
    EXPECT_FALSE(chain.back()->GetGameObject()->IsActive());
    for (Transform* t : chain)
        EXPECT_FALSE(t->GetGameObject()->IsActive()) << t->GetName();

    Transform* top = Make("top");
    Transform* below = top;
    for (int i = 0; i < 40; ++i)
        below = Make(("line" + std::to_string(i)).c_str(), below);
    top->GetGameObject()->MarkActiveRecursively(true);
    EXPECT_TRUE(below->GetGameObject()->IsActive());
    EXPECT_TRUE(top->GetGameObject()->IsActive());
}

TEST_F(TransformSceneTest, CorruptParentLinksAreRefusedWithoutLooping)
{
    // a -> b -> c -> a: every father link leads back round.
    Transform* t[3];
    for (int i = 0; i < 3; ++i)
    {
        t[i] = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        t[i]->Reset();
        m_Objects.push_back(t[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        // Each transform has the next one as father, and the child lists agree with that, so every
        // single link looks right. Only following the fathers all the way round shows the damage.
        t[i]->GetParentPtrInternal() = t[(i + 1) % 3];
        t[(i + 1) % 3]->GetChildrenInternal().push_back(t[i]);
    }
    t[0]->AwakeFromLoad(0);
    EXPECT_EQ(LogCapture::Count("parent links form a cycle"), 1u);
    // The cycle is cut at the transform being awoken. t[0] becomes the root, with t[2] below it
    // and t[1] below that, so all three nodes stay in one tree.
    EXPECT_EQ(t[0]->GetParent(), nullptr);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*t[0]));
    EXPECT_EQ(t[0]->GetHierarchyCount(), 3u);
    // Awakening the other two afterwards must accept the record that exists and leave it
    // consistent.
    for (int i = 1; i < 3; ++i)
        t[i]->AwakeFromLoad(0);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*t[2]));

    // A child list naming a transform whose father is another one is not followed.
    Transform* x = Make("x");
    Transform* y = Make("y");
    x->CleanupTransformHierarchy();
    x->GetChildrenInternal().push_back(y);
    x->AwakeFromLoad(0);
    EXPECT_EQ(x->GetChildrenCount(), 0u);
    EXPECT_EQ(x->GetHierarchyCount(), 1u);
    // The count covers the whole test, as the log is cleared only in SetUp. Cutting the cycle
    // above must therefore not have logged this message as well.
    EXPECT_EQ(LogCapture::Count("child link does not match"), 1u);
}

// A child list that names a transform again (as a damaged file can) keeps its first mention
// only, in short and long lists, at the root and further down.
TEST_F(TransformSceneTest, RepeatedChildLinksKeepTheirFirstMentionInListsOfAnyLength)
{
    struct Case
    {
        const char* name;
        int children;
        std::vector<int> repeats; // children listed again, appended in this order
        bool belowTheRoot;
    };
    const Case cases[] = {{"short list", 3, {1, 1, 0}, false},
                          {"long list", 40, {39, 0, 17}, false},
                          {"long list, nothing repeated", 40, {}, false},
                          {"long list below the root", 20, {5, 19}, true}};
    for (const Case& c : cases)
    {
        // Makes a bare transform without a game object and without a record, so that the links of
        // a case can be written by hand before anything is built.
        auto produce = [&]() {
            Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
            t->Reset();
            t->CleanupTransformHierarchy();
            m_Objects.push_back(t);
            return t;
        };
        Transform* root = produce();
        Transform* father = root;
        if (c.belowTheRoot)
        {
            father = produce();
            father->GetParentPtrInternal() = root;
            root->GetChildrenInternal().push_back(father);
        }
        std::vector<Transform*> children;
        for (int i = 0; i < c.children; ++i)
        {
            children.push_back(produce());
            children.back()->GetParentPtrInternal() = father;
            father->GetChildrenInternal().push_back(children.back());
        }
        for (int r : c.repeats)
            father->GetChildrenInternal().push_back(children[(size_t)r]);
        // The log keeps growing from case to case, so the count is compared with its value before
        // the awakening. CheckConsistency is not called here: the repair has to happen in
        // AwakeFromLoad, with one message per repeated link, for example 3 for {1, 1, 0}.
        const size_t before = LogCapture::Count("child link does not match");
        root->AwakeFromLoad(0);
        EXPECT_EQ(c.repeats.size(), LogCapture::Count("child link does not match") - before) << c.name;
        ASSERT_EQ((size_t)c.children, father->GetChildrenCount()) << c.name;
        // The surviving entries must stand in their original order. Keeping a later mention
        // instead of the first would move that child to the end.
        for (int i = 0; i < c.children; ++i)
            EXPECT_EQ(children[(size_t)i], &father->GetChild(i)) << c.name << " child " << i;
        // The children plus root, plus father where he is a node of his own: 40 + 1 = 41 for a
        // long list at the root, 20 + 2 = 22 for the one below it.
        EXPECT_EQ((uint32_t)(c.children + 1 + (c.belowTheRoot ? 1 : 0)), root->GetHierarchyCount()) << c.name;
        EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*root)) << c.name;
    }
}

TEST_F(TransformSceneTest, SerializedFormRoundTripsAndRejectsOversizedChildCounts)
{
    Transform* t = Make("t");
    t->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f), Vector3f(4, 5, 6));

    dynamic_array<unsigned char> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<false> write;
    write.Init(kInMemoryCopy).InitWrite(sink);
    t->VirtualRedirectTransfer(write);
    ASSERT_TRUE(write.GetCachedWriter().CompleteWriting());
    // 4 + 3 + 3 floats of 4 bytes each make 40.
    ASSERT_EQ(data.size(), 40u); // rotation, position, scale; no links in an in-memory copy

    Transform* copy = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(copy);
    MemoryCacheReader source(data);
    StreamedBinaryRead<false> read;
    read.Init(kInMemoryCopy).InitRead(source, 0, data.size());
    copy->VirtualRedirectTransfer(read);
    // The copy has only been filled and not awoken, so the result is read from its serialized
    // fields. The floats pass through as bytes, which allows an exact comparison of the rotation.
    EXPECT_EQ(copy->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetSerializedLocalScale(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy->GetSerializedLocalRotation(), t->GetLocalRotation());

    // Full layout: component reference, 4 + 3 + 3 floats, child count and references, father.
    Transform* parent = Make("parent");
    t->SetParent(parent, Transform::kLocalValuesStay);
    dynamic_array<unsigned char> full;
    MemoryCacheWriter fullSink(full);
    StreamedBinaryWrite<false> fullWrite;
    fullWrite.Init(kNoTransferInstructionFlags).InitWrite(fullSink);
    parent->VirtualRedirectTransfer(fullWrite);
    ASSERT_TRUE(fullWrite.GetCachedWriter().CompleteWriting());
    // A reference takes 12 bytes, a 4-byte file ID and an 8-byte path ID. The sum is 12 for the
    // component, 40 for the floats, 4 for the child count, 12 for the one child and 12 for the
    // father, 80 in all.
    ASSERT_EQ(full.size(), 12u + 40u + 4u + 12u + 12u);
    float w;
    // Skips the 12-byte component reference and then x, y and z of the rotation, another 12 bytes,
    // so w is read at offset 24. The child count below sits at 12 + 40 = 52.
    memcpy(&w, full.data() + 12 + 12, sizeof(w));
    EXPECT_EQ(w, 1.0f); // rotation w of the identity
    int32_t storedCount;
    memcpy(&storedCount, full.data() + 52, sizeof(storedCount));
    EXPECT_EQ(storedCount, 1);

    // Full layout with a child count far beyond the bytes that follow.
    dynamic_array<unsigned char> bad;
    MemoryCacheWriter badSink(bad);
    StreamedBinaryWrite<false> badWrite;
    badWrite.Init(kNoTransferInstructionFlags).InitWrite(badSink);
    int32_t zero32 = 0;
    int64_t zero64 = 0;
    badWrite.Transfer(zero32, "fileID");
    badWrite.Transfer(zero64, "pathID");
    float values[10] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
    for (float& v : values)
        badWrite.Transfer(v, "v");
    // Claims 100000 references where just 4 more bytes follow. The reader has to reject the count
    // against the bytes that are left and end with an empty child list, while the scale read
    // before it is kept.
    int32_t count = 100000;
    badWrite.Transfer(count, "count");
    badWrite.Transfer(zero32, "fileID");
    ASSERT_TRUE(badWrite.GetCachedWriter().CompleteWriting());
    Transform* victim = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(victim);
    MemoryCacheReader badSource(bad);
    StreamedBinaryRead<false> badRead;
    badRead.Init(kNoTransferInstructionFlags).InitRead(badSource, 0, bad.size());
    victim->VirtualRedirectTransfer(badRead);
    EXPECT_EQ(victim->GetChildrenCount(), 0u);
    EXPECT_EQ(victim->GetSerializedLocalScale(), Vector3f(1, 1, 1));
}

// Naive world matrix from the object graph: the product of local TRS matrices, root first.
static Matrix4x4f NaiveWorldMatrix(Transform& t)
{
    Matrix4x4f m;
    m.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    // Climbs to the root by recursion and multiplies on the way back, with the parent on the left,
    // so a point passes through its own local matrix first. It uses only parent links and local
    // values and nothing from the record it is compared with.
    if (Transform* parent = t.GetParent())
        return NaiveWorldMatrix(*parent) * m;
    return m;
}

static bool MatricesClose(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The tolerance grows with the largest entry of b but never drops below 2e-3: with a largest
    // entry of 50 a difference of 0.1 is allowed. The negated comparison below also rejects NaN,
    // for which a plain "greater than" test would be false.
    float largest = 1.0f;
    for (int i = 0; i < 16; ++i)
        largest = std::max(largest, std::fabs(b[i]));
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= 2e-3f * largest))
            return false;
    return true;
}

TEST_F(TransformSceneTest, RandomisedOperationsKeepRecordsConsistentWithANaiveTree)
{
    // The fixed seed makes a run repeatable, so the operation number in a failure message leads
    // back to the same state with the same standard library.
    std::mt19937 rng(1234);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Returns an index from 0 to n - 1. n must not be 0, because n - 1 would wrap round to the
    // largest value.
    auto pick = [&](size_t n) { return (size_t)std::uniform_int_distribution<size_t>(0, n - 1)(rng); };

    std::vector<Transform*> nodes;
    auto create = [&]() {
        Transform* t = Make("n");
        t->SetLocalTRS(Vector3f(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)),
                       NormalizeSafe(Quaternionf(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1))),
                       Vector3f(uniform(0.8f, 1.25f), uniform(0.8f, 1.25f), uniform(0.8f, 1.25f)));
        nodes.push_back(t);
    };
    for (int i = 0; i < 40; ++i)
        create();

    auto checkAll = [&]() -> ::testing::AssertionResult {
        for (Transform* t : nodes)
        {
            ::testing::AssertionResult r = HierarchyAgreesWithObjectGraph(*t);
            if (!r)
                return r;
            if (!MatricesClose(t->GetLocalToWorldMatrix(), NaiveWorldMatrix(*t)))
                return ::testing::AssertionFailure() << "world matrix differs from the naive tree";
        }
        return ::testing::AssertionSuccess();
    };

    const int kOperations = 100000;
    for (int op = 0; op < kOperations; ++op)
    {
        Transform* t = nodes[pick(nodes.size())];
        // The ten values weight the operations: four for re-parenting, two for sibling order, one
        // for destroying a subtree and three for new local values.
        int kind = (int)pick(10);
        SCOPED_TRACE(kind);
        switch (kind)
        {
            case 0:
            case 1:
            case 2:
            case 3:
            {
                Transform* parent = pick(6) == 0 ? nullptr : nodes[pick(nodes.size())];
                // Has to be worked out before the call, since the move changes who is below whom.
                // The random parent may be t itself or one of its descendants, and exactly those
                // choices must be refused; moving to the current parent counts as accepted.
                bool refused = parent != nullptr && IsChildOrSameTransform(parent, t);
                bool ok = t->SetParent(parent, pick(2) ? Transform::kWorldPositionStays : Transform::kLocalValuesStay);
                ASSERT_EQ(ok, !refused);
                break;
            }
            case 4:
            case 5:
                // Gives indexes from -1 to 3, which covers "last", valid places and places past
                // the end of short child lists.
                t->SetSiblingIndexInternal((int)pick(5) - 1, pick(2) != 0);
                break;
            case 6:
            {
                // Destroy a small subtree, as the game-object destruction does, then refill.
                if (t->CountNodesDeep() > 4)
                    break;
                // The subtree is gathered while its links are still whole, because the destruction
                // that follows deletes the objects through which it is reached.
                std::vector<Transform*> doomed;
                std::vector<Transform*> stack(1, t);
                while (!stack.empty())
                {
                    Transform* d = stack.back();
                    stack.pop_back();
                    doomed.push_back(d);
                    for (size_t i = 0; i < d->GetChildrenCount(); ++i)
                        stack.push_back(&d->GetChild(i));
                }
                // Takes the nodes out of the record before the objects are deleted, so that the
                // tree left behind does not point to destroyed transforms.
                t->RemoveFromParent(Transform::kRemoveChildLinkAndNodes);
                for (Transform* d : doomed)
                {
                    nodes.erase(std::find(nodes.begin(), nodes.end(), d));
                    GameObject* go = d->GetGameObjectPtr();
                    // Make adds the transform first and the recorder second, so index 1 is the
                    // recorder. All three pointers are fetched before the first object is
                    // destroyed.
                    Ostra::Component* recorder = &go->GetComponentAtIndex(1);
                    // Each object is taken off the list before it is destroyed; otherwise the
                    // tear-down would destroy it a second time.
                    Forget(d);
                    Forget(recorder);
                    Forget(go);
                    DestroySingleObject(d);
                    DestroySingleObject(recorder);
                    DestroySingleObject(go);
                }
                while (nodes.size() < 40)
                    create();
                // t was among the destroyed transforms, and the check after the switch still uses
                // it, so it is pointed at a live node.
                t = nodes[0];
                break;
            }
            default:
            {
                Vector3f s(uniform(0.8f, 1.25f), uniform(0.8f, 1.25f), uniform(0.8f, 1.25f));
                // One time in eight the scale is mirrored along x. The rotation passed below is
                // not normalised; the naive matrix reads back what was stored, so both sides of
                // the comparison work from the same values.
                if (pick(8) == 0)
                    s.x = -s.x;
                t->SetLocalTRS(Vector3f(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)),
                               Quaternionf(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), s);
                break;
            }
        }
        // Comparing all trees and matrices is costly, so it runs for every 50th operation and the
        // last one. After the others only the tree that now holds t is checked, so damage to a
        // tree it left can surface up to 49 operations later.
        if (op % 50 == 0 || op + 1 == kOperations)
            ASSERT_TRUE(checkAll()) << "after operation " << op;
        else
            ASSERT_TRUE(HierarchyAgreesWithObjectGraph(*t)) << "after operation " << op;
    }
}

// A copy of a transform's place (hierarchy and index) is good while the placement version stays:
// after every operation, a node whose place moved must have moved the version too. Loading and
// capacity changes rebuild whole trees; the random operations reach every other assignment.
TEST_F(TransformSceneTest, EveryMoveOfATransformsPlaceMovesThePlacementVersion)
{
    std::mt19937 rng(77);
    auto pick = [&](size_t n) { return (size_t)std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<Transform*> nodes;
    for (int i = 0; i < 24; ++i)
        nodes.push_back(Make("n"));
    struct Place
    {
        const TransformHierarchy* hierarchy;
        uint32_t index;
    };
    auto places = [&]() {
        std::vector<Place> out;
        for (Transform* t : nodes)
            out.push_back(Place{t->GetHierarchyInternal(), (uint32_t)t->GetIndexInternal()});
        return out;
    };
    for (int op = 0; op < 3000; ++op)
    {
        // Places and version must both be taken before the operation, or a move between the two
        // readings would be missed or misjudged.
        const std::vector<Place> before = places();
        const uint64_t version = Transform::GetPlacementVersion();
        Transform* t = nodes[pick(nodes.size())];
        const size_t kind = pick(5);
        SCOPED_TRACE(kind);
        if (kind <= 2)
        {
            Transform* parent = pick(5) == 0 ? nullptr : nodes[pick(nodes.size())];
            // The result is ignored on purpose: a refused move leaves the places alone, and then
            // nothing is asked of the version.
            t->SetParent(parent, pick(2) ? Transform::kWorldPositionStays : Transform::kLocalValuesStay);
        }
        else if (kind == 3)
            t->SetSiblingIndexInternal((int)pick(5) - 1, false);
        else
        {
            // A whole tree's records rebuilt in larger storage, as a join past the capacity does.
            Transform& root = t->GetRoot();
            // Asks for 0 to 3 spare nodes above the current count, so the requested capacity is
            // never too small for the tree.
            root.SetHierarchyCapacity(root.GetHierarchyCount() + (uint32_t)pick(4));
        }
        const std::vector<Place> after = places();
        bool moved = false;
        for (size_t i = 0; i < nodes.size(); ++i)
            moved = moved || before[i].hierarchy != after[i].hierarchy || before[i].index != after[i].index;
        // The rule holds in one direction only. A version that moves without a changed place is
        // allowed, as it merely makes holders of a copy look again; a changed place under the old
        // version would leave them with a wrong index.
        if (moved)
        {
            ASSERT_NE(version, Transform::GetPlacementVersion()) << "after operation " << op;
        }
    }
}

TEST_F(TransformSceneTest, RectTransformCachesItsRectAndAnnouncesSizeChanges)
{
    // The cast is valid because the last argument makes Make produce a rect transform. By default
    // it is 100 by 100 with the pivot in the middle, hence a rectangle starting at (-50, -50).
    UI::RectTransform* root = static_cast<UI::RectTransform*>(Make("root", nullptr, false, true));
    const Rectf& rect = root->GetRect();
    EXPECT_EQ(rect, Rectf(-50, -50, 100, 100));
    EXPECT_EQ(root->GetLocalPosition(), Vector3f(0, 0, 0));

    UI::RectTransform* child = static_cast<UI::RectTransform*>(Make("child", root, false, true));
    // Anchors at opposite corners of the parent with a size delta of 0 make the child exactly as
    // large as its parent. It has to follow each size change of root, while fixed keeps its own
    // size.
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    EXPECT_EQ(child->GetRect(), Rectf(-50, -50, 100, 100));
    UI::RectTransform* fixed = static_cast<UI::RectTransform*>(Make("fixed", root, false, true));
    EXPECT_EQ(fixed->GetRect(), Rectf(-50, -50, 100, 100));

    ReceivedMessages().clear();
    // As a float this is the next value above 100, so it does differ, but by too little to count
    // as a new size, and no message may be sent.
    root->SetSizeDelta(Vector2f(100.00001f, 100));
    EXPECT_TRUE(ReceivedMessages().empty());
    root->SetSizeDelta(Vector2f(101, 100));
    EXPECT_EQ(root->GetRect(), Rectf(-50.5f, -50, 101, 100));
    EXPECT_EQ(child->GetRect(), Rectf(-50.5f, -50, 101, 100));
    // The child is told before root. fixed is missing from the list because its size does not
    // depend on that of its parent.
    EXPECT_EQ(Only("OnRectTransformDimensionsChange"),
              (Messages{{"child", "OnRectTransformDimensionsChange", 0}, {"root", "OnRectTransformDimensionsChange", 0}}));

    // Moving the local position from outside moves the anchored position by the same amount.
    child->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(child->GetAnchoredPosition(), Vector2f(5, 0));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(5, 0, 0));

    Vector3f corners[4];
    fixed->GetLocalCorners(corners);
    // Corner 2 is the one with the largest x and y: -50 + 100 = 50 on both axes.
    EXPECT_EQ(corners[2], Vector3f(50, 50, 0));

    ReceivedMessages().clear();
    root->Deactivate(1);
    EXPECT_EQ(Only("OnRectTransformRemoved"),
              (Messages{{"root", "OnRectTransformRemoved", 0}, {"child", "OnRectTransformRemoved", 0},
                        {"fixed", "OnRectTransformRemoved", 0}}));

    // A copy of the world placement lands the clone's rectangle on the source's.
    UI::RectTransform* clone = static_cast<UI::RectTransform*>(Make("clone", nullptr, false, true));
    // The stretched child is now 101 + 10 = 111 wide and 100 + 20 = 120 high. The clone has no
    // parent to stretch with, so the copy has to give it that size itself; copying the size delta
    // alone would leave it at 10 by 20.
    child->SetSizeDelta(Vector2f(10, 20));
    CopyWorldSpaceTransformDataWithoutNotifications(child->GetGameObjectPtr(), clone);
    EXPECT_EQ(clone->GetPosition(), child->GetPosition());
    EXPECT_EQ(clone->GetRect().width, child->GetRect().width);
    EXPECT_EQ(clone->GetRect().height, child->GetRect().height);
}

TEST_F(TransformSceneTest, RectTransformLaysOutInsideItsParent)
{
    UI::RectTransform* parent = static_cast<UI::RectTransform*>(Make("parent", nullptr, false, true));
    parent->SetSizeDelta(Vector2f(400, 200));
    ASSERT_EQ(parent->GetRect(), Rectf(-200, -100, 400, 200));
    UI::RectTransform* child = static_cast<UI::RectTransform*>(Make("child", parent, false, true));
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    EXPECT_EQ(child->CalculateRectInParentSpace(), Rectf(-200, -100, 400, 200));
    EXPECT_EQ(child->GetRect(), Rectf(-200, -100, 400, 200));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(0, 0, 0));

    // Pivot in the corner: the local position follows the pivot point.
    child->SetPivot(Vector2f(0, 0));
    // The pivot moves from the centre to the lower left corner of the area, which lies at (-200,
    // -100) in the parent. The rectangle is measured from the pivot and so starts at (0, 0), while
    // the area covered stays the same.
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(-200, -100, 0));
    EXPECT_EQ(child->GetRect(), Rectf(0, 0, 400, 200));
}

namespace
{
struct FakeSprite
{
    bool present;
    Rectf rect;
    float pixelsToUnits;
    AABB bounds;
} gFakeSprite;

// The renderer itself serves as the sprite object, as the other functions ignore the object and
// answer from gFakeSprite. Null stands for a renderer without a sprite.
Object* FakeGetSprite(Ostra::Component& renderer) { return gFakeSprite.present ? &renderer : nullptr; }
Rectf FakeGetRect(Object&) { return gFakeSprite.rect; }
float FakeGetPixelsToUnits(Object&) { return gFakeSprite.pixelsToUnits; }
AABB FakeGetBounds(Object&, const Vector2f&, bool, bool) { return gFakeSprite.bounds; }
const UI::RectTransformSpriteFunctions kFakeSpriteFunctions = {&FakeGetSprite, &FakeGetRect, &FakeGetPixelsToUnits,
                                                               &FakeGetBounds};
} // namespace

TEST_F(TransformSceneTest, RectTransformSmartResetFollowsTheSprite)
{
    // The table is shared by the whole process, so it is taken out again at the end of the test.
    UI::SetRectTransformSpriteFunctions(&kFakeSpriteFunctions);
    struct Case
    {
        FakeSprite sprite;
        Vector2f sizeDelta, pivot;
    } cases[] = {
        {{false, Rectf(), 1, AABB()}, {1, 1}, {0.5f, 0.5f}},
        {{true, Rectf(0, 0, 200, 100), 100, AABB(Vector3f(0.5f, 0.25f, 0), Vector3f(1, 0.5f, 0))}, {2, 1}, {0.25f, 0.25f}},
        {{true, Rectf(0, 0, 0, 100), 100, AABB(Vector3f(3, 3, 0), Vector3f(1, 1, 0))}, {0, 1}, {0.5f, 0.5f}},
    };
    // In the second case 200 by 100 pixels at 100 per unit give the size (2, 1). The bounds reach
    // from -0.5 to 1.5 in x, so the pivot is 0.5 / 2 = 0.25, and in y 0.25 / 1 = 0.25. The third
    // case has no width, so the pivot falls back to the middle and the bounds are ignored.
    for (const Case& c : cases)
    {
        UI::RectTransform* rect = static_cast<UI::RectTransform*>(Make("sprite", nullptr, false, true));
        Ostra::Component* renderer = static_cast<Ostra::Component*>(Object::Produce(212, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(renderer);
        GameObject::AddComponentInternal(*rect->GetGameObjectPtr(), *renderer);
        // Must be set before SmartReset, which reads the sprite through the fake functions during
        // the call.
        gFakeSprite = c.sprite;
        rect->SmartReset();
        EXPECT_EQ(rect->GetSizeDelta(), c.sizeDelta);
        EXPECT_EQ(rect->GetPivot(), c.pivot);
    }
    // Without a sprite renderer nothing changes.
    UI::RectTransform* plain = static_cast<UI::RectTransform*>(Make("plain", nullptr, false, true));
    plain->SmartReset();
    EXPECT_EQ(plain->GetSizeDelta(), Vector2f(100, 100));
    UI::SetRectTransformSpriteFunctions(nullptr);
}

TEST_F(TransformSceneTest, RectTransformBindsOnlyTheLocalZCoordinate)
{
    UI::RectTransformPropertyBinding binding;
    uint32_t hash = 0;
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.x", false, hash));
    // The z path is accepted only with false as the second argument; with true even the right name
    // is refused.
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.z", true, hash));
    ASSERT_TRUE(binding.GenerateBinding("m_LocalPosition.z", false, hash));
    EXPECT_EQ(hash, 0x79354C53u); // CRC-32 of "m_LocalPosition.z"
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(Make("r", nullptr, true, true));
    // The hash made by GenerateBinding is all that BindValue has to go by. A different hash yields
    // -1, meaning not bound.
    EXPECT_EQ(binding.BindValue(*rect, hash), 100002);
    EXPECT_EQ(binding.BindValue(*rect, hash + 1), -1);
    EXPECT_STREQ(binding.SerializedPropertyPathToCurveAttribute(rect, "m_LocalPosition.z"), "m_LocalPosition.z");
    EXPECT_STREQ(binding.SerializedPropertyPathToCurveAttribute(rect, "m_LocalPosition.y"), "");

    ReceivedMessages().clear();
    binding.SetFloatValue(rect, 4.0f);
    EXPECT_EQ(binding.GetFloatValue(rect), 4.0f);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 4));
    Transform* plain = Make("plain");
    // A plain transform is left untouched by the write and reads as 0, so the binding acts on rect
    // transforms only.
    binding.SetFloatValue(plain, 3.0f);
    EXPECT_EQ(plain->GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(binding.GetFloatValue(plain), 0.0f);
}

TEST_F(TransformSceneTest, ActivePathSearchMatchesWholeRootNames)
{
    // "Car" is the beginning of "Carriage" and is created first. A search that compared only the
    // start of the name could settle on the wrong root.
    Transform* car = Make("Car");
    Transform* carriage = Make("Carriage");
    Transform* wheel = Make("Wheel", carriage);
    Transform* carWheel = Make("Wheel", car);
    Transform* hidden = Make("Hidden", carriage);
    if (GetGameObjectManager() == nullptr)
        GTEST_SKIP() << "no game-object manager";
    for (Transform* t : {car, carriage, wheel, carWheel})
        t->GetGameObjectPtr()->Activate();
    ASSERT_TRUE(wheel->IsActive());
    // hidden is the one node that is never activated. The search for active transforms must pass
    // over it, while the relative search in the next line finds it regardless.
    EXPECT_EQ(FindActiveTransformWithPath("Carriage/Hidden"), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(*carriage, "Hidden", false), hidden);
    EXPECT_EQ(FindActiveTransformWithPath("Carriage/Wheel"), wheel);
    EXPECT_EQ(FindActiveTransformWithPath("/Carriage/Wheel"), wheel);
    EXPECT_EQ(FindActiveTransformWithPath("/Carriage"), carriage);
    EXPECT_EQ(FindActiveTransformWithPath("Carriage/Tyre"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
    // A leading slash makes the search start again at the roots, so the transform it is called on
    // no longer matters and the other "Wheel" is found.
    EXPECT_EQ(FindRelativeTransformWithPath(*wheel, "/Car/Wheel", false), carWheel);
    // An absolute path only starts at roots.
    EXPECT_EQ(FindActiveTransformWithPath("/Wheel"), nullptr);
}

namespace
{
Transform* gMoveDuringDeactivation = nullptr;
Transform* gMoveTarget = nullptr;
int gMoveAttempts = 0;
// Starts as true so that the false expected by the test can only come from a SetParent call that
// was really made and refused.
bool gMoveResult = true;
void TryReparentDuringDeactivation(MessageRecorder& recorder)
{
    // The hook runs for each recorder that is deactivated, also for that of the child. Filtering
    // by name limits the attempt to the moment when the parent itself is in its deactivation pass.
    if (strcmp(recorder.GetName(), "parent") != 0 || gMoveDuringDeactivation == nullptr)
        return;
    ++gMoveAttempts;
    gMoveResult = gMoveDuringDeactivation->SetParent(gMoveTarget);
}
} // namespace

TEST_F(TransformSceneTest, ReparentingWhileTheParentActivatesIsRefusedWithAnError)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    Transform* other = Make("other");
    for (Transform* t : {parent, child, other})
        t->GetGameObjectPtr()->Activate();
    gMoveDuringDeactivation = child;
    gMoveTarget = other;
    MessageRecorder::s_OnDeactivate = &TryReparentDuringDeactivation;
    parent->GetGameObjectPtr()->Deactivate();
    // Hook and target are cleared before the first assertion, since a failing ASSERT leaves the
    // test at once and would otherwise keep the hook installed while the objects are torn down.
    MessageRecorder::s_OnDeactivate = nullptr;
    gMoveDuringDeactivation = nullptr;
    ASSERT_EQ(gMoveAttempts, 1);
    EXPECT_FALSE(gMoveResult);
    EXPECT_EQ(LogCapture::Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*parent));
}

TEST_F(TransformSceneTest, RectTransformTypeTreeListsTheFieldsInOrderWithTheirFlags)
{
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(Make("r", nullptr, false, true));
    TypeTree tree;
    GenerateTypeTree(*rect, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type().c_str(), "RectTransform");
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
    } expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0},
        {"m_LocalRotation", "Quaternionf", 0x200800},
        {"m_LocalPosition", "Vector3f", 0x800},
        {"m_LocalScale", "Vector3f", 0x800},
        {"m_Children", "vector", 0x10041},
        {"m_Father", "PPtr<Transform>", 0x10001},
        {"m_AnchorMin", "Vector2f", 0x200000},
        {"m_AnchorMax", "Vector2f", 0x200000},
        {"m_AnchoredPosition", "Vector2f", 0x200000},
        {"m_SizeDelta", "Vector2f", 0x200000},
        {"m_Pivot", "Vector2f", 0x200000},
    };
    size_t i = 0;
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next(), ++i)
    {
        // Stops the test before an unexpected extra field could index past the end of the table.
        ASSERT_LT(i, sizeof(expected) / sizeof(expected[0])) << field.Name().c_str();
        EXPECT_STREQ(field.Name().c_str(), expected[i].name);
        EXPECT_STREQ(field.Type().c_str(), expected[i].type);
        if (i > 0)
        {
            // Only the listed bits have to be present; further flags on a field are accepted. The
            // first field is left out and has just its name and type checked.
            EXPECT_EQ(field.GetNode()->m_MetaFlag & expected[i].metaFlags, expected[i].metaFlags) << expected[i].name;
        }
    }
    // Catches fields missing at the end: the loop would simply finish early, with fewer than the
    // 11 expected entries seen.
    EXPECT_EQ(i, sizeof(expected) / sizeof(expected[0]));
}
