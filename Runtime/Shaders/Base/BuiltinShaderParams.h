#pragma once
// The shader parameters whose values the engine supplies itself (camera, lights, fog, time,
// shadows, probes, view and projection matrices, default textures, per-object matrices): their
// names, indices and array sizes, and the per-device block of their current values.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Shaders/Base/ShaderTexEnv.h"

// Per-draw object matrices; GPU programs route them to their own slots.
enum ShaderBuiltinInstanceMatrixParam
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
    kShaderInstanceMatCount = 6
};

enum BuiltinShaderMatrixParam
{
    kShaderMatProj = 0,
    kShaderMatView = 1,
    kShaderMatInvView = 2,
    kShaderMatViewProj = 3,
    kShaderMatWorldToCamera = 4,
    kShaderMatCameraToWorld = 5,
    kShaderMatWorldToShadow = 6, // 4 matrices, 6-9
    kShaderMatLightmapMatrix = 10,
    kShaderMatProjector = 11,
    kShaderMatProjectorDistance = 12,
    kShaderMatProjectorClip = 13,
    kShaderMatGUIClip = 14,
    kShaderMatLightMatrix = 15,
    kShaderMatCameraProjection = 16,
    kShaderMatCameraInvProjection = 17,
    kShaderMatProbeVolumeWorldToObject = 18,
    kShaderMatBuiltinCount = 19
};

enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,     // 8 vectors
    kShaderVecLightPosition0 = 8,  // 8 vectors
    kShaderVecSpotDirection0 = 16, // 8 vectors
    kShaderVecLightAtten0 = 24,    // 8 vectors
    kShaderVecVertexLightParams = 32,
    kShaderVecLightModelAmbient = 33,
    kShaderVecWorldSpaceLightPos0 = 34,
    kShaderVecLightColor0Forward = 35,
    kShaderVecWorldSpaceCameraPos = 36,
    kShaderVecWorldTransformParams = 37,
    kShaderVecProjectionParams = 38,
    kShaderVecScreenParams = 39,
    kShaderVecZBufferParams = 40,
    kShaderVecOrthoParams = 41,
    kShaderVecLightPositionRange = 42,
    kShaderVecAmbient = 43,
    kShaderVecLightmapFade = 44,
    kShaderVecShadowOffsets0 = 45, // 4 vectors
    kShaderVecLightShadowData = 49,
    kShaderVecLightShadowBias = 50,
    kShaderVecLightSplitsNear = 51,
    kShaderVecLightSplitsFar = 52,
    kShaderVecShadowSplitSpheres0 = 53, // 4 vectors
    kShaderVecShadowSplitSqRadii = 57,
    kShaderVecShadowCascadeScales = 58,
    kShaderVecShadowFadeCenterAndType = 59,
    kShaderVecLODFade = 60,
    kShaderVecLightmapST = 61,
    kShaderVecDynamicLightmapST = 62,
    kShaderVecSHAr = 63,
    kShaderVecSHC = 69,
    kShaderVecTime = 70,
    kShaderVecSinTime = 71,
    kShaderVecCosTime = 72,
    kShaderVecPiTime = 73,
    kShaderVecDeltaTime = 74,
    kShaderVec4LightPosX0 = 75,
    kShaderVec4LightAtten0 = 78,
    kShaderVecFogStart = 79,
    kShaderVecFogEnd = 80,
    kShaderVecFogDensity = 81,
    kShaderVecFogColor = 82,
    kShaderVecFogParams = 83,
    kShaderVecColorSpaceGrey = 84,
    kShaderVecColorSpaceDouble = 85,
    kShaderVecColorSpaceLuminance = 86,
    kShaderVecNPOTScale = 87,
    kShaderVecCameraWorldClipPlanes0 = 88, // 6 vectors
    kShaderVecAmbientSky = 94,
    kShaderVecAmbientEquator = 95,
    kShaderVecAmbientGround = 96,
    kShaderVecColorSpaceDielectricSpec = 97,
    kShaderVecPlanarReflection0 = 98,
    kShaderVecPlanarReflectionTangent0 = 101,
    kShaderVecPlanarReflectionBiTangent0 = 104,
    kShaderVecIndirectSpecColor = 107,
    kShaderVecSpecCube0_HDR = 108,
    kShaderVecSpecCube1_HDR = 112,
    kShaderVecBillboardNormal = 116,
    kShaderVecBillboardTangent = 117,
    kShaderVecBillboardCameraParams = 118,
    kShaderVecProbeVolumeMin = 119,
    kShaderVecProbeVolumeSizeInv = 120,
    kShaderVecProbeVolumeParams = 121,
    kShaderVecStereoEyeIndex = 122,
    kShaderVecBuiltinCount = 123
};

enum BuiltinShaderTexEnvParam
{
    kShaderTexEnvWhite = 0,
    kShaderTexEnvBlack = 1,
    kShaderTexEnvRed = 2,
    kShaderTexEnvGray = 3,
    kShaderTexEnvGrey = 4,
    kShaderTexEnvGrayscaleRamp = 5,
    kShaderTexEnvGreyscaleRamp = 6,
    kShaderTexEnvBump = 7,
    kShaderTexEnvBlackCube = 8,
    kShaderTexEnvLightmap = 9,
    kShaderTexEnvProbeVolumeSH = 24,
    kShaderTexEnvBuiltinCount = 25
};

// Name tables. Initialize builds them once (a second call does nothing); lookups before that
// find nothing.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// True when the name, an alias or an array name is a built-in of that kind; the index is written
// when the pointer is not null. Case-sensitive.
bool IsShaderInstanceMatrixParam(const char* name, int* index);
bool IsVectorBuiltinParam(const char* name, int* index);
bool IsMatrixBuiltinParam(const char* name, int* index);
bool IsTexEnvBuiltinParam(const char* name, int* index);

// The base name of an index, "<noninit>" outside the table.
const char* GetShaderInstanceMatrixParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

bool IsBuiltinArrayName(const char* name);
// Elements of the array that starts at the index; 1 for every index that starts no array.
int GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam param);
int GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam param);

// The current values every device carries, read by name from shaders.
class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(int param) const { return m_Vectors[param]; }
    const Matrix4x4f& GetMatrixParam(int param) const { return m_Matrices[param]; }
    const ZazovoDor::TexEnv& GetTexEnvParam(int param) const { return m_TexEnvs[param]; }
    Vector4f& GetWritableVectorParam(int param) { return m_Vectors[param]; }
    Matrix4x4f& GetWritableMatrixParam(int param) { return m_Matrices[param]; }
    ZazovoDor::TexEnv& GetWritableTexEnvParam(int param) { return m_TexEnvs[param]; }
    // Mutable overloads under the plain names, for callers holding a non-const block.
    Vector4f& GetVectorParam(int param) { return m_Vectors[param]; }
    Matrix4x4f& GetMatrixParam(int param) { return m_Matrices[param]; }
    ZazovoDor::TexEnv& GetTexEnvParam(int param) { return m_TexEnvs[param]; }

    void SetVectorParam(int param, const Vector4f& value) { m_Vectors[param] = value; }
    void SetMatrixParam(int param, const Matrix4x4f& value) { m_Matrices[param] = value; }
    void SetTexEnvParam(int param, const ZazovoDor::TexEnv& value) { m_TexEnvs[param] = value; }

private:
    Vector4f m_Vectors[kShaderVecBuiltinCount];
    Matrix4x4f m_Matrices[kShaderMatBuiltinCount];
    ZazovoDor::TexEnv m_TexEnvs[kShaderTexEnvBuiltinCount];
};

static_assert(sizeof(BuiltinShaderParamValues) == 123 * 16 + 19 * 64 + 25 * 16,
              "the value block is the vectors, then the matrices, then the texture environments");

// Where a GPU program reads each per-object matrix.
struct BuiltinMatrixParamRecord
{
    int32_t gpuIndex; // -1 absent
    uint16_t rows;
    uint16_t cols;
    uint32_t constantBufferKey; // buffer name in the low 16 bits, its size in the high 16 bits; 0 outside a buffer
    uint8_t flags;

    BuiltinMatrixParamRecord() : gpuIndex(-1), rows(0), cols(0), constantBufferKey(0), flags(0) {}
};

static_assert(sizeof(BuiltinMatrixParamRecord) == 16, "a matrix record is 16 bytes");

class BuiltinShaderParamIndices
{
public:
    // Fills the record of an instance matrix and returns true; false for any other name.
    bool CheckMatrixParam(const char* name, int index, int rows, int columns, int constantBufferKey, bool flag);

    const BuiltinMatrixParamRecord& GetMatrix(int instanceMatrix) const { return mat[instanceMatrix]; }

    BuiltinMatrixParamRecord mat[kShaderInstanceMatCount];
};
