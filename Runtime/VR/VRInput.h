#pragma once
// The tracked nodes' poses a VR device reports each frame, and the camera transforms and view
// matrices made from them relative to where each transform stood when tracking began.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/VR/VRDefinitions.h"

class Transform;

extern const char* const kVRLeftEyeNode;
extern const char* const kVRRightEyeNode;
extern const char* const kVRCenterEyeNode;

class VRInput
{
public:
    struct TrackedDeviceInfo
    {
        Vector3f position;
        Quaternionf rotation;
        bool updated;
        TrackedDeviceInfo() : position(0.0f, 0.0f, 0.0f), rotation(0.0f, 0.0f, 0.0f, 1.0f), updated(false) {}
    };
    struct ReferenceTransform
    {
        Vector3f localPosition;
        Quaternionf localRotation;
        Matrix4x4f inverse;
        ReferenceTransform() : localPosition(0.0f, 0.0f, 0.0f), localRotation(0.0f, 0.0f, 0.0f, 1.0f)
        {
            inverse.SetIdentity();
        }
    };

    explicit VRInput(const OstraVRDeviceSpecificConfiguration& configuration);

    void Update();
    // transform may be null: the node's raw pose.
    Vector3f GetLocalPosition(const std::string& node, const Transform* transform) const;
    Quaternionf GetLocalRotation(const std::string& node, const Transform* transform) const;
    Matrix4x4f GetWorldToCameraMatrix(const std::string& node, const Transform* transform) const;
    float GetEyeSeparation() const;
    ReferenceTransform GetReferenceTransform(const Transform* transform) const;
    void InsertReferenceTransformIfNecessary(Transform* transform);
    void ResetAllReferenceTransforms();
    void ClearAllReferenceTransforms();
    void GetTrackedNodeNames(std::vector<std::string>& names) const;

private:
    struct Node
    {
        std::string name;
        uint32_t hash;
        TrackedDeviceInfo info;
        bool Is(const char* other, uint32_t otherHash, size_t size) const;
    };
    // A device reports a handful of nodes, mostly in the same order each frame: a flat table with
    // each name's hash is searched faster than a tree of strings.
    const TrackedDeviceInfo* Find(const char* name) const;
    // The node's index; hint is where it stood last time.
    size_t FindOrAdd(const char* name, size_t hint);

    const OstraVRDeviceSpecificConfiguration& m_Configuration;
    std::vector<Node> m_Nodes;
    // By the transform's instance ID, so a destroyed transform is found (and skipped) by its ID.
    std::map<int, ReferenceTransform> m_References;
};
