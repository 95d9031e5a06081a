#pragma once
// The core reaches each optional module only through the interface object that the module
// installs when it initialises. A null getter result means the module is absent; every caller
// must handle it. The registry never owns the objects.

class IAnimationStateNetworkProvider;
class IAnimation;
class IApplication;
class IEnlighten;
class IIMGUI;
class IPhysics2D;
class IPhysics;
class IRaycast;
class ITerrainManager;
class ITerrainPhysics;
class IAudio;
class IUmbra;
class IClusterRenderer;
class INetwork;
class IParticleSystem;
class IVRDevice;
namespace TextRendering
{
class ITextRendering;
ITextRendering* GetITextRendering();
void SetITextRendering(ITextRendering* textRendering);
} // namespace TextRendering

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IApplication* GetIApplication();
void SetIApplication(IApplication* application);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* enlighten);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* imgui);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* manager);
ITerrainPhysics* GetITerrainPhysics();
void SetITerrainPhysics(ITerrainPhysics* physics);
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IUmbra* GetIUmbra();
void SetIUmbra(IUmbra* umbra);
IClusterRenderer* GetIClusterRenderer();
void SetIClusterRenderer(IClusterRenderer* renderer);
INetwork* GetINetwork();
void SetINetwork(INetwork* network);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* particles);
IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* device);
namespace ModuleInterfacesDetail
{
extern IVRDevice* s_IVRDevice;
}
// The same as GetIVRDevice() != nullptr, inline: conversions of many points check it per point.
inline bool IsIVRDeviceInstalled()
{
    return ModuleInterfacesDetail::s_IVRDevice != nullptr;
}
