/*
 * Builds the raw bytes of a test level's game objects, transforms and link components and hands
 * them to a serialized-file writer. One index n drives everything: it decides whether the object
 * is a root, which root it belongs to and the three path IDs it is stored under. The three records
 * of n point at each other by those IDs, so they can be built one object at a time, in a single
 * pass.
 */
#include "Tests/Support/LinkedLevelWriter.h"

#include <string.h>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace TestSupport
{
namespace
{
// Little-endian field bytes of one stored object.
struct FieldBytes
{
    std::vector<uint8_t>& data;
    int instanceIDBase; // below 0: references as stored in a file
    template<class T>
    void Put(T value)
    {
        const size_t at = data.size();
        data.resize(at + sizeof(T));
        // Copies the value in the host's byte order, so the little-endian layout holds on
        // little-endian hosts.
        memcpy(&data[at], &value, sizeof(T));
    }
    void Ref(int64_t pathID)
    {
        // Both forms take 12 bytes, so the layout doesn't depend on the mode. Null stays 0 instead
        // of becoming the base: with base 100, path 4 gives 108 and path 0 gives 0.
        if (instanceIDBase >= 0)
        {
            Put<int32_t>(pathID != 0 ? LinkedLevelInstanceID(instanceIDBase, pathID) : 0);
            Put<int64_t>(0);
            return;
        }
        Put<int32_t>(0);
        Put<int64_t>(pathID);
    }
    void Text(const std::string& s)
    {
        // The length counts the unpadded characters; the zeros after them align the whole buffer
        // to 4, not just the text.
        Put<int32_t>((int32_t)s.size());
        data.insert(data.end(), s.begin(), s.end());
        while (data.size() % 4)
            data.push_back(0);
    }
};
} // namespace

std::string LinkedLevelName(int n) { return "go" + std::to_string(n); }

LinkedLevelObjectBytes MakeLinkedLevelObject(int n, int children, int linkClassID, int instanceIDBase)
{
    // With 2 children per root, n = 4 gives perRoot 3 and root 3, so it is the first child of the
    // second root.
    const int perRoot = children + 1;
    const bool isRoot = n % perRoot == 0;
    const int root = n - n % perRoot;
    LinkedLevelObjectBytes out;

    FieldBytes go{out.gameObject, instanceIDBase};
    go.Put<int32_t>(2);
    go.Put<int32_t>(Transform::kClassID);
    go.Ref(LinkedLevelTransformPath(n));
    go.Put<int32_t>(linkClassID);
    go.Ref(LinkedLevelLinkPath(n));
    go.Put<uint32_t>(0); // layer
    go.Text(LinkedLevelName(n));
    go.Put<uint16_t>(0); // tag
    go.Put<uint8_t>(1);  // active

    FieldBytes t{out.transform, instanceIDBase};
    t.Ref(LinkedLevelGameObjectPath(n));
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, (float)n, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        t.Put<float>(f);
    // Only roots list children; a child writes a count of 0 and then its root as parent, while a
    // root's parent is null.
    t.Put<int32_t>(isRoot ? children : 0);
    if (isRoot)
        for (int c = 1; c <= children; ++c)
            t.Ref(LinkedLevelTransformPath(n + c));
    t.Ref(isRoot ? 0 : LinkedLevelTransformPath(root));

    FieldBytes link{out.link, instanceIDBase};
    link.Ref(LinkedLevelGameObjectPath(n));
    link.Put<int32_t>(n);
    link.Ref(LinkedLevelGameObjectPath(root));
    return out;
}

void AddLinkedLevel(SerializedFileWriter& writer, int roots, int children, int linkClassID)
{
    // For 2 roots with 2 children, n runs from 0 to 5 and the path IDs from 1 to 18, without gaps.
    for (int n = 0; n < roots * (children + 1); ++n)
    {
        const LinkedLevelObjectBytes bytes = MakeLinkedLevelObject(n, children, linkClassID);
        writer.AddRawObjectOfClass(LinkedLevelGameObjectPath(n), GameObject::kClassID, bytes.gameObject.data(),
                                   bytes.gameObject.size());
        writer.AddRawObjectOfClass(LinkedLevelTransformPath(n), Transform::kClassID, bytes.transform.data(),
                                   bytes.transform.size());
        writer.AddRawObjectOfClass(LinkedLevelLinkPath(n), linkClassID, bytes.link.data(), bytes.link.size());
    }
}
} // namespace TestSupport
