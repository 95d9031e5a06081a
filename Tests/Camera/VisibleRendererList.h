#pragma once
// The culling output of a list of renderers that are all visible, in their order, as render-queue
// extraction reads it: one list of scene nodes, every index in it visible.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/SceneNode.h"

struct VisibleRendererList
{
    std::vector<SceneNode> sceneNodes;
    std::vector<int32_t> indices;
    RendererCullData cullData[kVisibleListCount];
    CullingOutput output;

    template<class RendererPointer>
    explicit VisibleRendererList(const std::vector<RendererPointer>& renderers) : sceneNodes(renderers.size())
    {
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            sceneNodes[i].renderer = renderers[i];
            indices.push_back(int32_t(i));
        }
        cullData[0] = RendererCullData(nullptr, sceneNodes.data(), uint32_t(sceneNodes.size()));
        output.visible[0].indices = indices.data();
        output.visible[0].size = int(indices.size());
    }
    VisibleRendererList(const VisibleRendererList&) = delete;
    VisibleRendererList& operator=(const VisibleRendererList&) = delete;
};
