#pragma once
// level0's rendered scene: the full-screen "Demo Camera" at (0, 1, -6) looking along +z (depth 0),
// an opaque cube ("Demo Cube", a flat green material) at the centre of its view, and before the
// cube's right part a half-transparent white quad ("Demo Veil"), drawn after the opaque objects and
// blended over them; left of the cube a sphere ("DemoSphere") shaded by level0's directional light
// over its flat ambient. The camera is tagged "MainCamera". The camera sees only the scene's layer. The PlayerRun tests write the same
// scene into their own game folder.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ColorRGBAf;
class Camera;
class GameObject;
class Material;
class Mesh;
class Object;
namespace Ostra
{
class Component;
}

// Sizes and colours the screenshot checks compute their expectations from.
namespace DemoScene
{
const unsigned char kCubeColour[3] = {0, 200, 0};
const unsigned char kVeilColour[3] = {255, 255, 255};
const float kVeilAlpha = 0.5f;
const float kCameraPosition[3] = {0.0f, 1.0f, -6.0f};
const float kCubePosition[3] = {0.0f, 1.0f, 0.0f}; // a unit cube
const float kVeilPosition[3] = {0.5f, 1.0f, -1.0f}; // a unit quad facing the camera
const int kSceneLayer = 8; // the camera's culling mask holds this layer alone
const int kMainCameraTag = 5; // "MainCamera"
// The lit sphere ("DemoSphere", its own material on the "Demo/Lit" shader) left of the cube.
const float kSpherePosition[3] = {-3.0f, 1.0f, 0.0f};
const float kSphereRadius = 1.0f;
const unsigned char kSphereColour[3] = {204, 204, 204};
// Lit materials of the renderers on "Demo Root" (a cube) and "Right Arm" (the skinned cylinder).
const unsigned char kRootColour[3] = {230, 80, 80};
const unsigned char kArmColour[3] = {80, 160, 255};
} // namespace DemoScene

// Registers the level's shared-asset and level writers. The camera clears with the given flags
// (3 keeps what the frame drew before it; 2 clears to its background colour) and colour.
void AddDemoSceneWriters(unsigned cameraClearFlags, const unsigned char (&background)[3]);

// A quad of the given side in the xy plane, its front towards -z where the scene's camera is (a
// shared asset: the caller stores it).
Mesh* MakeDemoQuad(const char* name, float size);
// A material of the given name and flat colour on the level's opaque shader ("Demo/Opaque", its
// colour "_Color"); the material joins `extra`.
Material* MakeDemoFlatMaterial(const char* materialName, const ColorRGBAf& colour, std::vector<Object*>& extra);
// A material of the given name and colour on the level's lit shader ("Demo/Lit"), for the writers
// of other lit objects in level0 (called while a level writer runs; the material joins `extra`).
Material* MakeDemoLitMaterial(const char* materialName, const ColorRGBAf& colour, std::vector<Object*>& extra);
// A material of the given name on a shader stored in level0's own test-only form: one GLSL program
// (vertex and fragment stages) bound to the given (channel, attribute) pairs. The material joins `extra`.
Material* MakeDemoStoredMaterial(const char* shaderName, const char* source, const std::string& glsl,
                                 const std::vector<std::pair<int, int> >& bindings, const char* materialName,
                                 std::vector<Object*>& extra);
// An orthographic camera on the holder that sees only `layer` and draws over the screen region whose
// top-left pixel is (left, top) of the 1280x720 screen, cleared to `background`, at `depth` (joins
// `extra`; null when refused).
Camera* AddDemoRegionCamera(GameObject& holder, float orthographicSize, int layer, float depth, const ColorRGBAf& background,
                            int left, int top, int width, int height, std::vector<Object*>& extra);
// A mesh filter of the mesh and a mesh renderer of the material on the game object (the components
// join `extra`); false when either is missing.
bool AddDemoMeshRenderer(GameObject& go, Mesh* mesh, Material* material, std::vector<Object*>& extra);
// A unit quad in the xy plane facing -z, for a shared-asset writer (the writer destroys it).
Mesh* MakeDemoQuadMesh();
// A cube of the edge length about the origin, likewise.
Mesh* MakeDemoCubeMesh(const char* name, float size);
// The level's game object of that name (null when there is none).
GameObject* FindDemoObject(const std::vector<GameObject*>& gameObjects, const char* name);
// A component of the class on the game object, joining `extra`; null (and a message) when refused.
Ostra::Component* AddDemoComponent(GameObject& go, int classID, std::vector<Object*>& extra);
