/*
 * Declares the obstacle component: its stored shape and carving settings, the world-space shape
 * derived from them, and the change tracking the manager polls. Setters that alter the shape or
 * the carving mode raise kForceRebuild, and the next UpdateState turns it into a new change count.
 */
#pragma once
// A box or upright capsule that agents avoid. It does no work of its own each frame: the manager
// advances its moved and stationary state and hands it to the crowd as a moving avoidance obstacle
// (or, carving, takes it out of the crowd).
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

struct NavMeshCarveData;

class NavMeshObstacle : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour, 208, false, false)

public:
    // The values are serialized and passed to scripts as plain integers, so they must not be
    // renumbered.
    enum Shape { kCapsule = 0, kBox = 1 };
    // Bits of m_Status, cleared together by SnapshotTransform.
    enum { kPositionChanged = 1, kRotationChanged = 2, kScaleChanged = 4, kForceRebuild = 8 };

    NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    int32_t CalculateSupportedMessages() override { return 32; }
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnNavMeshInitialize() {}
    void OnNavMeshCleanup() {}
    void OnTransformChanged(int mask);

    int GetShape() const { return m_Shape; }
    void SetShape(int shape);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetExtents() const { return m_Extents; }
    void SetExtents(const Vector3f& extents);
    void SetRadius(float r);
    void SetHeight(float h);
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool carve);
    bool GetCarveOnlyStationary() const { return m_CarveOnlyStationary; }
    void SetCarveOnlyStationary(bool only);
    float GetMoveThreshold() const { return m_MoveThreshold; }
    // Raises no rebuild: the next UpdateState simply reads the new value.
    void SetMoveThreshold(float t) { m_MoveThreshold = t; }
    float GetTimeToStationary() const { return m_TimeToStationary; }
    void SetTimeToStationary(float t) { m_TimeToStationary = t; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& v) { m_Velocity = v; }
    void FitExtents();

    Vector3f GetWorldCenter() const;
    Vector3f GetWorldExtents() const;
    void GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const;
    // The world shape the carving cuts: centre, scaled extents, axes and world bounds.
    void GetCarveData(NavMeshCarveData& out) const;

    bool HasMoved(float threshold) const;
    void SnapshotTransform();
    void UpdateState();

    bool IsMoving() const { return m_Moving != 0; }
    uint32_t GetChangeFlags() const { return m_Status; }
    // Goes up with each change that matters; comparing it with a remembered value shows whether
    // the obstacle changed since.
    int GetChangeCount() const { return m_ChangeCount; }
    float GetRestTime() const { return m_RestTime; }
    // A writable reference, so the index can be updated in place when the obstacle's entry moves.
    int& RegistryIndex() { return m_RegistryIndex; }

private:
    // -1 while not registered.
    int m_RegistryIndex;
    int32_t m_Shape;
    Vector3f m_Center;
    // Half sizes in local space. For a capsule x and z hold the radius and y half the full height.
    Vector3f m_Extents;
    bool m_Carve;
    bool m_CarveOnlyStationary;
    float m_MoveThreshold;
    float m_TimeToStationary;
    Vector3f m_Velocity;
    Vector3f m_SnapshotPosition;
    Quaternionf m_SnapshotRotation;
    Vector3f m_SnapshotScale;
    // Squared length of the world extents when the snapshot was taken.
    float m_ExtentSq;
    uint32_t m_Status;
    // Nonzero only while m_CarveOnlyStationary is in force and the obstacle has not yet rested
    // long enough.
    int32_t m_Moving;
    // Seconds spent nearly still since the last movement.
    float m_RestTime;
    int32_t m_ChangeCount;
};

void RegisterClass_NavMeshObstacle();
