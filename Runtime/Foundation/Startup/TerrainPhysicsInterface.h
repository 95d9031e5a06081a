#pragma once
// The interface the terrain-physics module installs with SetITerrainPhysics: the terrain manager
// gives the terrain game objects it creates a collider through it.
class GameObject;
class TerrainData;

class ITerrainPhysics
{
public:
    virtual ~ITerrainPhysics() {}
    // Adds a terrain collider to the game object and, for an asset, sets it.
    virtual void AttachTerrainCollider(GameObject& gameObject, TerrainData* data) = 0;
};
