#pragma once
// One registered renderer as culling sees it (moved as a whole when nodes are reordered).
#include <cstdint>

class BaseRenderer;

struct SceneNode
{
    BaseRenderer* renderer; // null for a placeholder that only stands for an occlusion object
    int32_t layer;
    int32_t pvsHandle;          // the occlusion object this node stands for, -1 when none
    uint16_t lodManagerIndex;   // which LOD data array of the camera applies
    uint16_t lodGroupIndex;     // the LOD group within that array
    uint32_t lodIndexMask;      // bit i: the renderer belongs to LOD level i; 0: in no group
    bool needsWillRenderCallback;
    bool dirtyAABB;             // the world box must be recomputed before culling
    bool disable;               // removal is pending; culling treats the node as absent

    SceneNode()
        : renderer(nullptr), layer(0), pvsHandle(-1), lodManagerIndex(0), lodGroupIndex(0), lodIndexMask(0),
          needsWillRenderCallback(false), dirtyAABB(false), disable(false)
    {
    }
};
