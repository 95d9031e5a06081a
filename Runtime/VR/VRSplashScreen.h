#pragma once
// The VR splash's layout, its sequence and its follow step, apart from the game objects that show
// it. Like the flat splash's timing, the sequence takes the player's clock as an argument, so it is
// stepped on set times rather than waited for. Main thread only.
#include "Runtime/Foundation/Math/Color.h"

// The quad of `size` for an image of that many pixels: as wide as `size` for an image at least as
// wide as high, else as high, keeping the image's aspect. False (and nothing written) for an image
// without pixels, which builds no quad.
bool GetVRSplashQuadSize(int imageWidth, int imageHeight, float size, float& width, float& height);

// A splash of the game's own VR image shows on black; the engine's image on the given colour.
ColorRGBAf GetVRSplashBackground(bool hasVRSplashImage, const ColorRGBAf& given);

// What one update of the splash asks of its owner, in this order.
struct VRSplashStep
{
    bool build = false;           // first update: build the quad, start the first scene's load
    bool hideRoot = false;        // the display time is over and the scene is ready: hide the quad
    bool allowActivation = false; // let the background load integrate the first scene
    bool finish = false;          // forget the splash objects, reset the compositor layer
    bool loadSynchronously = false; // with `finish`: unload the current scene, load the first one
};

class VRSplashSequence
{
public:
    // A minimum display time that is not a number counts as none.
    VRSplashSequence(bool loadAsynchronously, double minimumDisplayTime);

    // One update at `now` (seconds of the player's clock). `loadStarted`: a background load exists;
    // `loadedInBackground`: it has read the scene and waits for activation; `loadDone`: it is
    // integrated. A background load that could not start counts as loaded and done, so the splash
    // never waits for a scene that will not come.
    VRSplashStep Update(double now, bool loadStarted, bool loadedInBackground, bool loadDone);

    bool GetCreated() const { return m_Created; }
    bool GetShowing() const { return m_Showing; }
    bool GetFinished() const { return m_Finished; }
    double GetStartTime() const { return m_StartTime; }

private:
    bool m_LoadAsynchronously;
    double m_MinimumDisplayTime;
    double m_StartTime = 0.0;
    bool m_Created = false;
    bool m_Showing = true;
    bool m_Finished = false;
};

// The tag-along blend: how far the quad turns after the head in one step.
struct VRSplashFollow
{
    float t = 0.0f;    // the blend position, 0..0.05 of the way to the head
    float rate = 0.0f; // its rate of change, -0.05..0.05
    bool started = false;

    // One step of `dt` seconds with the head `angleDegrees` away from the quad's direction; answers
    // the blend towards the head. The first step answers 1 (the quad starts where the head looks).
    // Steps that are not numbers leave the blend as it was.
    float Step(float angleDegrees, float dt);
};

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class GameObject;
class LoadSceneOperation;
class Texture;

// Observes the follow step: the head's rotation, the quad's offset from the head and its velocity.
typedef void (*VRSplashUpdateCallback)(const Quaternionf& headRotation, const Vector3f& offset, const Vector3f& velocity);

// The splash in the headset: a camera and, ahead of it, a textured quad under a root that follows
// the head, shown for at least a minimum time while the first scene loads. The objects are the
// scene's own: the first scene's load (or the unload before a synchronous one) takes them away.
class VRSplashScreen
{
public:
    VRSplashScreen(bool loadAsynchronously, float minimumDisplayTime, const ColorRGBAf& backgroundColour, int tagAlongMode,
                   float quadDistance, const Vector3f& cameraPosition);
    virtual ~VRSplashScreen();

    // The quad for the texture, else the game's VR image, else the engine's; none without an image.
    void CreateSplashObjects(Texture* texture, float size);
    // One step; false once the splash is over (its camera is gone).
    bool Update(VRSplashUpdateCallback callback);
    void UpdateTagalongTransform(VRSplashUpdateCallback callback);
    void CleanupSplashMaterials();

    bool GetShowing() const { return m_Sequence.GetShowing(); }
    GameObject* GetCamera() const;
    GameObject* GetRoot() const;
    GameObject* GetQuad() const;

private:
    VRSplashScreen(const VRSplashScreen&) = delete;
    VRSplashScreen& operator=(const VRSplashScreen&) = delete;
    void BuildQuad(Texture& image, const Vector3f& localScale);
    double Now() const;

    bool m_LoadAsynchronously;
    VRSplashSequence m_Sequence;
    int m_CameraID = 0;
    int m_RootID = 0;
    int m_QuadID = 0;
    LoadSceneOperation* m_Operation = nullptr;
    float m_QuadDistance;
    bool m_TagAlong;
    VRSplashFollow m_Follow;
    double m_PreviousUpdateTime = 0.0;
};
