#pragma once
// A renderer component the binding tests can make (the renderer base is abstract and the concrete
// renderers live above it): its local bounds are whatever the test gives.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Support/TestObjectClass.h"

class BindingTestRenderer : public Renderer
{
public:
    enum
    {
        kClassID = 24
    };
    BindingTestRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(kRendererTypeMesh, label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(BindingTestRenderer, Renderer, kClassID, "BindingTestRenderer")

    void UpdateLocalAABB() override { m_RendererData.transformInfo.localAABB = localBounds; }

    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
};
