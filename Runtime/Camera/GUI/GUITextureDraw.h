#pragma once
// Immediate drawing of a textured screen rectangle (the splash screen, the software cursor, the
// immediate-mode GUI): four vertices, or sixteen with nine-slice borders, straight into one chunk
// of the device's dynamic vertex buffer, drawn with the shared GUI-texture material. The caller
// loads the matrices that map its pixel coordinates (see SetupPixelCorrectCoordinates).
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"

class GfxDevice;
class Material;
class Shader;
class ShaderPropertySheet;
class Texture;

// The built-in shader of the shared material: 2 x vertex colour x "_MainTex" texel.
extern const char* const kGUITextureShaderName; // "Hidden/Internal-GUITexture"
// Its local identifier inside the built-in resources file, where the shader is found when the
// game's script mapper does not name it.
enum
{
    kBuiltinGUITextureShaderFileID = 9010
};

// A GUI shader by name through the game's script mapper, else the built-in resources' copy with
// that local identifier; null when neither has it.
Shader* FindGUIShader(const char* name, int builtinFileID);

// floor(x + 0.5): halves round upward (10.5 -> 11, -10.5 -> -10).
int RoundfToInt(float x);

// screenRect in pixels: y is the top edge, y + height the bottom (the caller's projection makes y
// grow downward, or a negative height draws downwards with y upward). sourceRect in texture
// coordinates, v upward. A null material draws with the shared GUI-texture material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, float borderScale, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, float borderScale, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);

// The geometry the forms above share: columns xs/us and rows ys/vs of a 4 x 4 vertex grid, drawn as
// nine slices, or unsliced as the one quad over its outer corners, with the material's passes.
void DrawGUITextureGrid(const float xs[4], const float ys[4], const float us[4], const float vs[4], bool sliced,
                        ColorRGBA32 color, Texture* texture, Material& material);
// The same grid with the passes of the shader's active sub-shader over a property sheet the caller
// keeps (a GUI element's own).
void DrawGUITextureGrid(const float xs[4], const float ys[4], const float us[4], const float vs[4], bool sliced,
                        ColorRGBA32 color, const ShaderPropertySheet& sheet, Shader& shader);

// Puts the texture into "_MainTex" with the scale a padded non-power-of-two upload needs.
void HandleGUITextureProps(Material& material, Texture* texture);
// The same on a property sheet; whether the texture is padded is judged by dataWidth x dataHeight
// (the sizes the caller last saw), the scale by its current data and GPU sizes.
void HandleGUITextureProps(ShaderPropertySheet& sheet, Texture* texture, int dataWidth, int dataHeight);

// The shared material, made on first use (hide flags 61); null when the shader cannot be found.
Material* GetGUITextureMaterial();
// Its shader (made with it); null when there is none.
Shader* GetGUITextureShader();
// Forgets the shared material and shader without destroying them (the object system owns them)
// and frees the GUI vertex format.
void CleanupGUITextureMaterial();

// Orthographic pixel matrix over r: x r.x..r.x + width, y r.y..r.y + height (upward), near -1, far 100.
void CalcPixelMatrix(const Rectf& r, Matrix4x4f& out);
// The half-texel shift of devices that sample texel corners (y negated on a flipped target); 0 on
// the others, OpenGL ES among them.
void GetHalfTexelOffsets(float& x, float& y, bool flipped);
void ApplyTexelOffsetsToPixelMatrix(bool invertY, Matrix4x4f& m, bool renderingToBackBuffer);
// The pixel matrix of r, with the device's texel offsets, as the projection; with an identity view
// when asked.
void LoadPixelMatrix(const Rectf& r, GfxDevice& device, bool setIdentityView, bool invertY);
// The viewport becomes (0, 0, width, height) and the projection that rectangle in pixels, with an
// identity view.
void SetupPixelCorrectCoordinates(GfxDevice& device, int width, int height);

// Saves the world, view and projection matrices and restores them when it goes.
class GfxDeviceMatricesScope
{
public:
    explicit GfxDeviceMatricesScope(GfxDevice& device);
    ~GfxDeviceMatricesScope();
    GfxDeviceMatricesScope(const GfxDeviceMatricesScope&) = delete;
    GfxDeviceMatricesScope& operator=(const GfxDeviceMatricesScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};
