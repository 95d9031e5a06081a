#include "Runtime/Foundation/Startup/ModuleInterfaces.h"

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

CalculateAnimatorSkinMatricesFunc gCalculateAnimatorSkinMatricesFunc = nullptr;

namespace
{
IAnimationStateNetworkProvider* s_IAnimationStateNetworkProvider = nullptr;
IAnimation* s_IAnimation = nullptr;
IApplication* s_IApplication = nullptr;
IEnlighten* s_IEnlighten = nullptr;
IIMGUI* s_IIMGUI = nullptr;
IPhysics2D* s_IPhysics2D = nullptr;
IPhysics* s_IPhysics = nullptr;
IRaycast* s_IRaycast = nullptr;
ITerrainManager* s_ITerrainManager = nullptr;
ITerrainPhysics* s_ITerrainPhysics = nullptr;
IAudio* s_IAudio = nullptr;
IUmbra* s_IUmbra = nullptr;
IClusterRenderer* s_IClusterRenderer = nullptr;
INetwork* s_INetwork = nullptr;
IParticleSystem* s_IParticleSystem = nullptr;
TextRendering::ITextRendering* s_ITextRendering = nullptr;
} // namespace

namespace ModuleInterfacesDetail
{
IVRDevice* s_IVRDevice = nullptr;
}
using ModuleInterfacesDetail::s_IVRDevice;

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider()
{
    return s_IAnimationStateNetworkProvider;
}

void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* value)
{
    s_IAnimationStateNetworkProvider = value;
}

IAnimation* GetIAnimation()
{
    return s_IAnimation;
}

void SetIAnimation(IAnimation* value)
{
    s_IAnimation = value;
}

IApplication* GetIApplication()
{
    return s_IApplication;
}

void SetIApplication(IApplication* value)
{
    s_IApplication = value;
}

IEnlighten* GetIEnlighten()
{
    return s_IEnlighten;
}

void SetIEnlighten(IEnlighten* value)
{
    s_IEnlighten = value;
}

IIMGUI* GetIIMGUI()
{
    return s_IIMGUI;
}

void SetIIMGUI(IIMGUI* value)
{
    s_IIMGUI = value;
}

IPhysics2D* GetIPhysics2D()
{
    return s_IPhysics2D;
}

void SetIPhysics2D(IPhysics2D* value)
{
    s_IPhysics2D = value;
}

IPhysics* GetIPhysics()
{
    return s_IPhysics;
}

void SetIPhysics(IPhysics* value)
{
    s_IPhysics = value;
}

IRaycast* GetRaycastInterface()
{
    return s_IRaycast;
}

void SetRaycastInterface(IRaycast* value)
{
    s_IRaycast = value;
}

ITerrainManager* GetITerrainManager()
{
    return s_ITerrainManager;
}

void SetITerrainManager(ITerrainManager* value)
{
    s_ITerrainManager = value;
}

ITerrainPhysics* GetITerrainPhysics()
{
    return s_ITerrainPhysics;
}

void SetITerrainPhysics(ITerrainPhysics* value)
{
    s_ITerrainPhysics = value;
}

IAudio* GetIAudio()
{
    return s_IAudio;
}

void SetIAudio(IAudio* value)
{
    s_IAudio = value;
}

IUmbra* GetIUmbra()
{
    return s_IUmbra;
}

void SetIUmbra(IUmbra* value)
{
    s_IUmbra = value;
}

IClusterRenderer* GetIClusterRenderer()
{
    return s_IClusterRenderer;
}

void SetIClusterRenderer(IClusterRenderer* value)
{
    s_IClusterRenderer = value;
}

INetwork* GetINetwork()
{
    return s_INetwork;
}

void SetINetwork(INetwork* value)
{
    s_INetwork = value;
}

IParticleSystem* GetIParticleSystem()
{
    return s_IParticleSystem;
}

void SetIParticleSystem(IParticleSystem* value)
{
    s_IParticleSystem = value;
}

IVRDevice* GetIVRDevice()
{
    return s_IVRDevice;
}

void SetIVRDevice(IVRDevice* value)
{
    s_IVRDevice = value;
}

namespace TextRendering
{
ITextRendering* GetITextRendering()
{
    return s_ITextRendering;
}

void SetITextRendering(ITextRendering* textRendering)
{
    s_ITextRendering = textRendering;
}
} // namespace TextRendering
