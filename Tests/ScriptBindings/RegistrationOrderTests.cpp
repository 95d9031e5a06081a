// What the graphics export functions register, name for name in the registration order of their
// classes' rows, and that the engine assembly declares no internal call of those classes that none
// of them registers (a game calling it would find nothing). The exports' places in the core table
// are checked by MonoTests' ScriptBindingTest; the graphics export's quality and screen rows,
// which follow the GL rows once the player installs them, by PlayerTests' QualityScreenBindingTest.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Mono/InternalCalls.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace RegistrationOrderTests
{
// Holds the expected registrations as tables of class and member names and compares them with what
// the export functions really register. BuiltRows flattens a table into full script names, and the
// test pairs each table with its export and checks the two lists for equality, order included. The
// names registered by all the exports are gathered in one set on the way. A second pass then asks
// the engine assembly which internal calls it declares for each class in the tables and looks each
// one up in that set, so it has to run after the first pass is complete.
struct ClassRows
{
    // Full script name with its namespace, used twice: as the prefix of each row's name and as the
    // key for asking the engine assembly about the class. A misspelling therefore fails both
    // passes.
    const char* className;
    // Member names without the class, in registration order. They are string literals, so the
    // pointers stay valid for the whole run and nothing has to free them.
    std::vector<const char*> members;
};

// The rows of the classes, in order, with their full script names.
std::vector<std::string> BuiltRows(const std::vector<ClassRows>& classes)
{
    // Classes are walked in table order and members in order within each, so the result is one
    // flat list. The light probe group table, for example, gives
    // "OstraEngine.LightProbeGroup::get_probePositions" and then
    // "OstraEngine.LightProbeGroup::set_probePositions". An empty table gives an empty list.
    std::vector<std::string> names;
    for (const ClassRows& rows : classes)
        for (const char* member : rows.members)
            names.push_back(std::string(rows.className) + "::" + member);
    return names;
}

// The order of the classes counts as much as the order of their members, because the table is
// compared as one flat list: the four MeshFilter rows take places 0 to 3 and CombineInstance's
// InternalGetMesh place 4. Member names may repeat between classes, as get_material does in
// Renderer, Projector and Skybox; the class prefix keeps them apart.
const std::vector<ClassRows> kGraphicsRows = {
    {"OstraEngine.MeshFilter", {"get_mesh", "set_mesh", "get_sharedMesh", "set_sharedMesh"}},
    {"OstraEngine.CombineInstance", {"InternalGetMesh"}},
    {"OstraEngine.SkinnedMeshRenderer",
     {"get_bones", "set_bones", "get_rootBone", "set_rootBone", "get_quality", "set_quality", "get_sharedMesh",
      "set_sharedMesh", "get_updateWhenOffscreen", "set_updateWhenOffscreen", "get_skinnedMotionVectors",
      "set_skinnedMotionVectors", "INTERNAL_get_localBounds", "INTERNAL_set_localBounds", "BakeMesh",
      "GetBlendShapeWeight", "SetBlendShapeWeight"}},
    {"OstraEngine.Renderer",
     {"get_staticBatchRootTransform", "set_staticBatchRootTransform", "get_staticBatchIndex", "SetSubsetIndex",
      "get_isPartOfStaticBatch", "INTERNAL_get_worldToLocalMatrix", "INTERNAL_get_localToWorldMatrix", "get_enabled",
      "set_enabled", "get_shadowCastingMode", "set_shadowCastingMode", "get_castShadows", "set_castShadows",
      "get_receiveShadows", "set_receiveShadows", "get_material", "set_material", "get_sharedMaterial",
      "set_sharedMaterial", "get_materials", "set_materials", "get_sharedMaterials", "set_sharedMaterials",
      "INTERNAL_get_bounds", "get_lightmapIndex", "set_lightmapIndex", "get_realtimeLightmapIndex",
      "set_realtimeLightmapIndex", "INTERNAL_get_lightmapScaleOffset", "INTERNAL_set_lightmapScaleOffset",
      "get_motionVectors", "set_motionVectors", "INTERNAL_get_realtimeLightmapScaleOffset",
      "INTERNAL_set_realtimeLightmapScaleOffset", "get_isVisible", "get_useLightProbes", "set_useLightProbes",
      "get_lightProbeUsage", "set_lightProbeUsage", "get_lightProbeProxyVolumeOverride",
      "set_lightProbeProxyVolumeOverride", "get_probeAnchor", "set_probeAnchor", "get_reflectionProbeUsage",
      "set_reflectionProbeUsage", "SetPropertyBlock", "GetPropertyBlock", "get_sortingLayerName", "set_sortingLayerName",
      "get_sortingLayerID", "set_sortingLayerID", "get_sortingOrder", "set_sortingOrder",
      "GetClosestReflectionProbesInternal"}},
    {"OstraEngine.MeshRenderer", {"get_additionalVertexStreams", "set_additionalVertexStreams"}},
    {"OstraEngine.StaticBatchingUtility", {"InternalCombineVertices", "InternalCombineIndices"}},
    {"OstraEngine.MaterialPropertyBlock",
     {"InitBlock", "DestroyBlock", "get_isEmpty", "SetFloat", "INTERNAL_CALL_SetVector", "INTERNAL_CALL_SetColor",
      "INTERNAL_CALL_SetMatrix", "SetTexture", "SetBuffer", "GetFloat", "INTERNAL_CALL_GetVector", "INTERNAL_CALL_GetMatrix",
      "GetTexture", "SetFloatArray", "SetVectorArray", "SetMatrixArray", "Clear"}},
    {"OstraEngine.RenderBufferHelper",
     {"GetLoadAction", "SetLoadAction", "GetStoreAction", "SetStoreAction", "INTERNAL_CALL_GetNativeRenderBufferPtr"}},
    {"OstraEngine.Graphics",
     {"Internal_DrawMeshTR", "Internal_DrawMeshMatrix", "INTERNAL_CALL_Internal_DrawMeshNow1",
      "INTERNAL_CALL_Internal_DrawMeshNow2", "DrawProcedural", "DrawProceduralIndirect", "DrawTexture",
      "ExecuteCommandBuffer", "Blit", "Internal_BlitMaterial", "Internal_BlitMultiTap", "CopyTexture_Full",
      "CopyTexture_Slice", "CopyTexture_Region", "Internal_SetNullRT", "Internal_SetRTSimple", "Internal_SetMRTSimple",
      "Internal_SetMRTFullSetup", "GetActiveColorBuffer", "GetActiveDepthBuffer", "ClearRandomWriteTargets",
      "Internal_SetRandomWriteTargetRT", "Internal_SetRandomWriteTargetBuffer", "SetupVertexLights"}},
    {"OstraEngine.GL",
     {"Vertex3", "INTERNAL_CALL_Vertex", "INTERNAL_CALL_Color", "INTERNAL_CALL_TexCoord", "TexCoord2", "TexCoord3",
      "MultiTexCoord2", "MultiTexCoord3", "INTERNAL_CALL_MultiTexCoord", "BeginInternal", "End", "LoadOrtho",
      "LoadPixelMatrix", "LoadPixelMatrixArgs", "INTERNAL_CALL_Viewport", "INTERNAL_CALL_LoadProjectionMatrix",
      "LoadIdentity", "INTERNAL_get_modelview", "INTERNAL_set_modelview", "INTERNAL_CALL_MultMatrix", "PushMatrix",
      "PopMatrix", "INTERNAL_CALL_GetGPUProjectionMatrix", "get_wireframe", "set_wireframe", "get_sRGBWrite",
      "set_sRGBWrite", "get_invertCulling", "set_invertCulling", "SetRevertBackfacing", "INTERNAL_CALL_Internal_Clear",
      "ClearWithSkybox", "Flush", "InvalidateState", "IssuePluginEvent", "IssuePluginEventInternal", "RenderTargetBarrier"}},
    // After the player's quality and screen rows, which this suite does not install.
    {"OstraEngine.OcclusionArea", {"INTERNAL_get_center", "INTERNAL_set_center", "INTERNAL_get_size", "INTERNAL_set_size"}},
    {"OstraEngine.OcclusionPortal", {"get_open", "set_open"}},
    {"OstraEngine.RenderSettings",
     {"get_fog", "set_fog", "get_fogMode", "set_fogMode", "INTERNAL_get_fogColor", "INTERNAL_set_fogColor",
      "get_fogDensity", "set_fogDensity", "get_fogStartDistance", "set_fogStartDistance", "get_fogEndDistance",
      "set_fogEndDistance", "get_ambientMode", "set_ambientMode", "INTERNAL_get_ambientSkyColor",
      "INTERNAL_set_ambientSkyColor", "INTERNAL_get_ambientEquatorColor", "INTERNAL_set_ambientEquatorColor",
      "INTERNAL_get_ambientGroundColor", "INTERNAL_set_ambientGroundColor", "INTERNAL_get_ambientLight",
      "INTERNAL_set_ambientLight", "get_ambientIntensity", "set_ambientIntensity", "INTERNAL_get_ambientProbe",
      "INTERNAL_set_ambientProbe", "get_reflectionIntensity", "set_reflectionIntensity", "get_reflectionBounces",
      "set_reflectionBounces", "get_haloStrength", "set_haloStrength", "get_flareStrength", "set_flareStrength",
      "get_flareFadeSpeed", "set_flareFadeSpeed", "get_skybox", "set_skybox", "get_defaultReflectionMode",
      "set_defaultReflectionMode", "get_defaultReflectionResolution", "set_defaultReflectionResolution",
      "get_customReflection", "set_customReflection", "Reset", "GetRenderSettings"}},
    {"OstraEngine.LensFlare",
     {"get_flare", "set_flare", "get_brightness", "set_brightness", "get_fadeSpeed", "set_fadeSpeed", "INTERNAL_get_color",
      "INTERNAL_set_color"}},
    {"OstraEngine.Projector",
     {"get_nearClipPlane", "set_nearClipPlane", "get_farClipPlane", "set_farClipPlane", "get_fieldOfView", "set_fieldOfView",
      "get_aspectRatio", "set_aspectRatio", "get_orthographic", "set_orthographic", "get_orthographicSize",
      "set_orthographicSize", "get_ignoreLayers", "set_ignoreLayers", "get_material", "set_material"}},
    {"OstraEngine.Skybox", {"get_material", "set_material"}},
    {"OstraEngine.TrailRenderer",
     {"get_time", "set_time", "get_startWidth", "set_startWidth", "get_endWidth", "set_endWidth", "get_autodestruct",
      "set_autodestruct", "Clear"}},
    {"OstraEngine.LineRenderer",
     {"INTERNAL_CALL_SetWidth", "INTERNAL_CALL_SetColors", "INTERNAL_CALL_SetVertexCount", "INTERNAL_CALL_SetPosition",
      "SetPositions", "get_useWorldSpace", "set_useWorldSpace"}},
    {"OstraEngine.LightProbes",
     {"INTERNAL_CALL_GetInterpolatedProbe", "get_positions", "get_bakedProbes", "set_bakedProbes", "get_count",
      "get_cellCount"}},
    {"OstraEngine.LightmapSettings",
     {"get_lightmaps", "set_lightmaps", "get_lightmapsModeLegacy", "set_lightmapsModeLegacy", "get_lightmapsMode",
      "set_lightmapsMode", "get_lightProbes", "set_lightProbes", "Reset"}},
    {"OstraEngine.GeometryUtility", {"INTERNAL_CALL_Internal_ExtractPlanes", "INTERNAL_CALL_TestPlanesAABB"}},
};

// The order follows registration and not subject: GetBlendShapeIndex is the last row, far from the
// other blend shape calls. Moving it beside them would make the comparison fail.
const std::vector<ClassRows> kMeshRows = {
    {"OstraEngine.Mesh",
     {"Internal_Create", "Clear", "get_isReadable", "get_canAccess", "PrintErrorCantAccessMesh",
      "PrintErrorCantAccessMeshForIndices", "PrintErrorBadSubmeshIndexTriangles", "PrintErrorBadSubmeshIndexIndices",
      "SetArrayForChannelImpl", "GetAllocArrayFromChannelImpl", "GetArrayFromChannelImpl", "HasChannel", "ResizeList",
      "ExtractArrayFromList", "GetTrianglesImpl", "GetIndicesImpl", "SetTrianglesImpl", "SetIndicesImpl",
      "get_blendShapeCount", "ClearBlendShapes", "GetBlendShapeName", "GetBlendShapeFrameCount", "GetBlendShapeFrameWeight",
      "GetBlendShapeFrameVertices", "AddBlendShapeFrame", "INTERNAL_get_bounds", "INTERNAL_set_bounds", "RecalculateBounds",
      "RecalculateNormals", "Optimize", "GetTopology", "get_vertexCount", "get_subMeshCount", "set_subMeshCount",
      "CombineMeshes", "get_boneWeights", "set_boneWeights", "get_bindposes", "set_bindposes", "MarkDynamic",
      "UploadMeshData", "GetBlendShapeIndex"}},
};

// Similar classes do not share an order. Texture3D and Texture2DArray have the same eight member
// names, but Texture3D has Apply in sixth place and Texture2DArray in third, so one list cannot be
// copied over the other. RenderTexture has both INTERNAL_CALL_DiscardContents and DiscardContents;
// these are two separate rows and both are required.
const std::vector<ClassRows> kTextureRows = {
    {"OstraEngine.Texture",
     {"get_masterTextureLimit", "set_masterTextureLimit", "get_anisotropicFiltering", "set_anisotropicFiltering",
      "SetGlobalAnisotropicFilteringLimits", "Internal_GetWidth", "Internal_GetHeight", "Internal_GetDimension",
      "get_filterMode", "set_filterMode", "get_anisoLevel", "set_anisoLevel", "get_wrapMode", "set_wrapMode",
      "get_mipMapBias", "set_mipMapBias", "INTERNAL_get_texelSize", "INTERNAL_CALL_GetNativeTexturePtr",
      "GetNativeTextureID"}},
    {"OstraEngine.Texture2D",
     {"get_mipmapCount", "Internal_Create", "UpdateExternalTexture", "get_format", "get_whiteTexture", "get_blackTexture",
      "INTERNAL_CALL_SetPixel", "INTERNAL_CALL_GetPixel", "INTERNAL_CALL_GetPixelBilinear", "SetPixels", "SetAllPixels32",
      "SetBlockOfPixels32", "LoadImage", "LoadRawTextureData_ImplArray", "LoadRawTextureData_ImplPointer",
      "GetRawTextureData", "GetPixels", "GetPixels32", "Apply", "Resize", "Internal_ResizeWH", "INTERNAL_CALL_Compress",
      "PackTextures", "INTERNAL_CALL_ReadPixels", "EncodeToPNG", "EncodeToJPG"}},
    {"OstraEngine.Cubemap",
     {"INTERNAL_CALL_SetPixel", "INTERNAL_CALL_GetPixel", "GetPixels", "SetPixels", "get_mipmapCount", "Apply", "get_format",
      "Internal_Create", "SmoothEdges"}},
    {"OstraEngine.Texture3D",
     {"get_depth", "GetPixels", "GetPixels32", "SetPixels", "SetPixels32", "Apply", "get_format", "Internal_Create"}},
    {"OstraEngine.Texture2DArray",
     {"get_depth", "get_format", "Apply", "Internal_Create", "SetPixels", "SetPixels32", "GetPixels", "GetPixels32"}},
    {"OstraEngine.SparseTexture",
     {"get_tileWidth", "get_tileHeight", "get_isCreated", "Internal_Create", "UpdateTile", "UpdateTileRaw", "UnloadTile"}},
    {"OstraEngine.RenderTexture",
     {"Internal_CreateRenderTexture", "GetTemporary", "ReleaseTemporary", "Internal_GetWidth", "Internal_SetWidth",
      "Internal_GetHeight", "Internal_SetHeight", "Internal_SetSRGBReadWrite", "get_depth", "set_depth", "get_isPowerOfTwo",
      "set_isPowerOfTwo", "get_sRGB", "get_format", "set_format", "get_useMipMap", "set_useMipMap", "get_generateMips",
      "set_generateMips", "Internal_GetDimension", "Internal_SetDimension", "get_isCubemap", "set_isCubemap",
      "get_isVolume", "set_isVolume", "get_volumeDepth", "set_volumeDepth", "get_antiAliasing", "set_antiAliasing",
      "get_enableRandomWrite", "set_enableRandomWrite", "INTERNAL_CALL_Create", "INTERNAL_CALL_Release",
      "INTERNAL_CALL_IsCreated", "INTERNAL_CALL_DiscardContents", "DiscardContents", "INTERNAL_CALL_MarkRestoreExpected",
      "GetColorBuffer", "GetDepthBuffer", "INTERNAL_CALL_GetNativeDepthBufferPtr", "SetGlobalShaderProperty", "get_active",
      "set_active", "get_enabled", "set_enabled", "Internal_GetTexelOffset", "SupportsStencil"}},
};

// ShaderVariant is a nested type, written with a slash after its outer class as Mono does, so its
// row reads "OstraEngine.ShaderVariantCollection/ShaderVariant::Internal_CheckVariant". It has an
// entry of its own, placed before the outer class, and its declared calls are looked up
// separately.
const std::vector<ClassRows> kShaderRows = {
    {"OstraEngine.Shader",
     {"Find", "FindBuiltin", "get_isSupported", "EnableKeyword", "DisableKeyword", "IsKeywordEnabled",
      "get_globalShaderHardwareTier", "set_globalShaderHardwareTier", "get_maximumLOD", "set_maximumLOD",
      "get_globalMaximumLOD", "set_globalMaximumLOD", "get_renderQueue", "get_disableBatching",
      "INTERNAL_CALL_SetGlobalColor", "SetGlobalFloat", "SetGlobalTexture", "INTERNAL_CALL_SetGlobalMatrix",
      "SetGlobalFloatArrayInternal", "SetGlobalVectorArrayInternal", "SetGlobalMatrixArrayInternal", "SetGlobalTexGenMode",
      "SetGlobalTextureMatrixName", "SetGlobalBuffer", "PropertyToID", "WarmupAllShaders"}},
    {"OstraEngine.Material",
     {"get_shader", "set_shader", "INTERNAL_CALL_SetColor", "INTERNAL_CALL_GetColor", "SetTexture", "GetTexture",
      "Internal_GetTextureScaleAndOffset", "INTERNAL_CALL_SetTextureOffset", "INTERNAL_CALL_SetTextureScale",
      "INTERNAL_CALL_SetMatrix", "INTERNAL_CALL_GetMatrix", "SetFloat", "GetFloat", "SetFloatArray", "SetVectorArray",
      "SetColorArray", "SetMatrixArray", "SetBufferImpl", "HasProperty", "GetTag", "SetOverrideTag", "Lerp",
      "get_passCount", "SetPass", "get_renderQueue", "set_renderQueue", "Internal_CreateWithString",
      "Internal_CreateWithShader", "Internal_CreateWithMaterial", "CopyPropertiesFromMaterial", "EnableKeyword",
      "DisableKeyword", "IsKeywordEnabled", "get_shaderKeywords", "set_shaderKeywords", "get_globalIlluminationFlags",
      "set_globalIlluminationFlags"}},
    {"OstraEngine.ShaderVariantCollection/ShaderVariant", {"Internal_CheckVariant"}},
    {"OstraEngine.ShaderVariantCollection",
     {"Internal_Create", "get_shaderCount", "get_variantCount", "AddInternal", "RemoveInternal", "ContainsInternal",
      "Clear", "get_isWarmedUp", "WarmUp"}},
};

// SetDistanceReferencePoint appears with and without the INTERNAL_CALL_ prefix. The names are
// compared as whole strings, so one row does not stand for the other. Dispose comes first and Init
// near the end: the order says nothing about the order in which a script calls them.
const std::vector<ClassRows> kCullingGroupRows = {
    {"OstraEngine.CullingGroup",
     {"Dispose", "get_enabled", "set_enabled", "get_targetCamera", "set_targetCamera", "SetBoundingSpheres",
      "SetBoundingSphereCount", "EraseSwapBack", "QueryIndices", "IsVisible", "GetDistance", "SetBoundingDistances",
      "INTERNAL_CALL_SetDistanceReferencePoint", "SetDistanceReferencePoint", "Init", "FinalizerFailure"}},
};

// get_lodCount has no setter beside it. Should the engine assembly come to declare one, the second
// pass reports it until an export registers it and a row is added here.
const std::vector<ClassRows> kLODRows = {
    {"OstraEngine.LODGroup",
     {"INTERNAL_get_localReferencePoint", "INTERNAL_set_localReferencePoint", "get_size", "set_size", "get_lodCount",
      "get_fadeMode", "set_fadeMode", "get_animateCrossFading", "set_animateCrossFading", "get_enabled", "set_enabled",
      "RecalculateBounds", "GetLODs", "SetLODs", "ForceLOD", "get_crossFadeAnimationDuration",
      "set_crossFadeAnimationDuration"}},
};

// DataUtility lies in the nested namespace OstraEngine.Sprites, which its class name has to spell
// out. With 17 rows for Sprite and 9 for SpriteRenderer before it, its first row is at place 26 of
// the flat list, counting from 0.
const std::vector<ClassRows> kSpriteRows = {
    {"OstraEngine.Sprite",
     {"INTERNAL_CALL_Create", "INTERNAL_get_bounds", "INTERNAL_get_rect", "get_pixelsPerUnit", "get_texture",
      "get_associatedAlphaSplitTexture", "INTERNAL_get_textureRect", "get_packed", "get_packingMode", "get_packingRotation",
      "Internal_GetTextureRectOffset", "Internal_GetPivot", "INTERNAL_get_border", "get_vertices", "get_triangles", "get_uv",
      "OverrideGeometry"}},
    {"OstraEngine.SpriteRenderer",
     {"GetSprite_INTERNAL", "SetSprite_INTERNAL", "INTERNAL_get_color", "INTERNAL_set_color", "get_flipX", "set_flipX",
      "get_flipY", "set_flipY", "INTERNAL_CALL_GetSpriteBounds"}},
    {"OstraEngine.Sprites.DataUtility",
     {"INTERNAL_CALL_GetInnerUV", "INTERNAL_CALL_GetOuterUV", "INTERNAL_CALL_GetPadding", "Internal_GetMinSize"}},
};

// The image, vertex and index counts have getters and no setters, unlike the sizes before them.
// The asset's 14 rows come before the renderer's two.
const std::vector<ClassRows> kBillboardRows = {
    {"OstraEngine.BillboardAsset",
     {"get_width", "set_width", "get_height", "set_height", "get_bottom", "set_bottom", "get_imageCount", "get_vertexCount",
      "get_indexCount", "get_material", "set_material", "MakeRenderMesh", "MakeMaterialProperties", "MakePreviewMesh"}},
    {"OstraEngine.BillboardRenderer", {"get_billboard", "set_billboard"}},
};

// Holds LightProbeGroup alone, although its export is named for light probes in general. The rows
// of OstraEngine.LightProbes belong to the graphics export and stand in kGraphicsRows.
const std::vector<ClassRows> kLightProbeGroupRows = {
    {"OstraEngine.LightProbeGroup", {"get_probePositions", "set_probePositions"}},
};

// The class is in OstraEngine.Rendering, and without that part of the name neither the registered
// rows nor the declared calls would match.
const std::vector<ClassRows> kSphericalHarmonicsRows = {
    {"OstraEngine.Rendering.SphericalHarmonicsL2",
     {"INTERNAL_CALL_ClearInternal", "INTERNAL_CALL_AddAmbientLightInternal", "INTERNAL_CALL_AddDirectionalLightInternal"}},
};

// These are the calls of the SortingLayer class itself. A renderer's own layer and order
// accessors, such as get_sortingLayerID, are rows of OstraEngine.Renderer in kGraphicsRows.
const std::vector<ClassRows> kSortingLayerRows = {
    {"OstraEngine.SortingLayer",
     {"GetSortingLayerIDsInternal", "GetLayerValueFromID", "GetLayerValueFromName", "NameToID", "IDToName", "IsValid"}},
};

// ExportRenderingClassesBindings is expected to register these four rows and nothing else. The
// Renderer and RenderSettings rows come from the graphics export, whatever this export's name
// suggests.
const std::vector<ClassRows> kGraphicsSettingsRows = {
    {"OstraEngine.Rendering.GraphicsSettings", {"SetShaderMode", "GetShaderMode", "SetCustomShader", "GetCustomShader"}},
};

// DrawFrustum follows the colour and matrix accessors instead of standing with the other draw
// calls, and the comparison holds it to that last place.
const std::vector<ClassRows> kGizmoRows = {
    {"OstraEngine.Gizmos",
     {"INTERNAL_CALL_DrawLine", "INTERNAL_CALL_DrawWireSphere", "INTERNAL_CALL_DrawSphere", "INTERNAL_CALL_DrawWireCube",
      "INTERNAL_CALL_DrawCube", "INTERNAL_CALL_DrawMesh", "INTERNAL_CALL_DrawWireMesh", "INTERNAL_CALL_DrawIcon",
      "INTERNAL_CALL_DrawGUITexture", "INTERNAL_get_color", "INTERNAL_set_color", "INTERNAL_get_matrix",
      "INTERNAL_set_matrix", "INTERNAL_CALL_DrawFrustum"}},
};

// Two rows have to cover the class: any further internal call that the engine assembly declares on
// ProceduralMaterial fails the second pass unless one of the exports registers it.
const std::vector<ClassRows> kSubstanceUtilityRows = {
    {"OstraEngine.ProceduralMaterial", {"StopRebuilds", "get_isSupported"}},
};

// Six properties, each as a getter directly followed by its setter, which makes 12 rows. Grouping
// the getters ahead of the setters would keep the same names and still fail.
const std::vector<ClassRows> kWindZoneRows = {
    {"OstraEngine.WindZone",
     {"get_mode", "set_mode", "get_radius", "set_radius", "get_windMain", "set_windMain", "get_windTurbulence",
      "set_windTurbulence", "get_windPulseMagnitude", "set_windPulseMagnitude", "get_windPulseFrequency",
      "set_windPulseFrequency"}},
};

// One export registers both classes, the shader's 13 rows first, so InitBuffer is at place 13 of
// the flat list, counting from 0. Some names carry the Internal_ or INTERNAL_CALL_ prefix and
// others, such as SetFloat, do not; each must be written as registered.
const std::vector<ClassRows> kComputeRows = {
    {"OstraEngine.ComputeShader",
     {"FindKernel", "HasKernel", "GetKernelThreadGroupSizes", "SetFloat", "SetInt", "INTERNAL_CALL_SetVector",
      "Internal_SetFloats", "Internal_SetInts", "SetTexture", "SetTextureFromGlobal", "SetBuffer", "Dispatch",
      "Internal_DispatchIndirect"}},
    {"OstraEngine.ComputeBuffer",
     {"InitBuffer", "DestroyBuffer", "get_count", "get_stride", "InternalSetData", "SetCounterValue", "InternalGetData",
      "CopyCount"}},
};

// boundsGlobal and isFeatureSupported are read-only here, while the other properties come as
// getter and setter pairs. Update stands between the grid resolutions and the last getter.
const std::vector<ClassRows> kLightProbeProxyVolumeRows = {
    {"OstraEngine.LightProbeProxyVolume",
     {"INTERNAL_get_boundsGlobal", "INTERNAL_get_sizeCustom", "INTERNAL_set_sizeCustom", "INTERNAL_get_originCustom",
      "INTERNAL_set_originCustom", "get_boundingBoxMode", "set_boundingBoxMode", "get_resolutionMode", "set_resolutionMode",
      "get_probePositionMode", "set_probePositionMode", "get_refreshMode", "set_refreshMode", "get_probeDensity",
      "set_probeDensity", "get_gridResolutionX", "set_gridResolutionX", "get_gridResolutionY", "set_gridResolutionY",
      "get_gridResolutionZ", "set_gridResolutionZ", "Update", "get_isFeatureSupported"}},
};

// Bounds, texture and the two baked resolution limits have getters alone. The minimum and maximum
// resolution getters come after the RenderProbe, IsFinishedRendering and BlendCubemap calls, not
// with the other properties.
const std::vector<ClassRows> kReflectionProbeRows = {
    {"OstraEngine.ReflectionProbe",
     {"get_type", "set_type", "get_hdr", "set_hdr", "INTERNAL_get_size", "INTERNAL_set_size", "INTERNAL_get_center",
      "INTERNAL_set_center", "get_nearClipPlane", "set_nearClipPlane", "get_farClipPlane", "set_farClipPlane",
      "get_shadowDistance", "set_shadowDistance", "get_resolution", "set_resolution", "get_cullingMask", "set_cullingMask",
      "get_clearFlags", "set_clearFlags", "INTERNAL_get_backgroundColor", "INTERNAL_set_backgroundColor", "get_intensity",
      "set_intensity", "get_blendDistance", "set_blendDistance", "get_boxProjection", "set_boxProjection",
      "INTERNAL_get_bounds", "get_mode", "set_mode", "get_importance", "set_importance", "get_refreshMode", "set_refreshMode",
      "get_timeSlicingMode", "set_timeSlicingMode", "get_bakedTexture", "set_bakedTexture", "get_customBakedTexture",
      "set_customBakedTexture", "get_texture", "RenderProbe", "IsFinishedRendering", "BlendCubemap",
      "get_minBakedCubemapResolution", "get_maxBakedCubemapResolution"}},
};

// For exports that are expected to register nothing. The equality check does all the work for
// them: an empty table must equal an empty list, so a single registered row fails, while the
// second pass has no class to visit.
const std::vector<ClassRows> kNoRows = {};
const std::vector<ClassRows> kDynamicGIRows = {
    {"OstraEngine.DynamicGI",
     {"get_indirectScale", "set_indirectScale", "get_updateThreshold", "set_updateThreshold", "INTERNAL_CALL_SetEmissive",
      "UpdateMaterialsForRenderer", "INTERNAL_CALL_UpdateMaterialsForTerrain", "UpdateEnvironment", "get_synchronousMode",
      "set_synchronousMode"}},
};
// The namespace is OstraEngineInternal, not OstraEngine as in the other tables. The cycle mode and
// pause state have getters alone, and texType has both accessors.
const std::vector<ClassRows> kGIDebugRows = {
    {"OstraEngineInternal.GIDebugVisualisation",
     {"ResetRuntimeInputTextures", "PlayCycleMode", "PauseCycleMode", "StopCycleMode", "get_cycleMode", "get_pauseCycleMode",
      "get_texType", "set_texType", "CycleSkipInstances", "CycleSkipSystems"}},
};

// Adds nothing to GraphicsBindingTest; it takes over that fixture's set-up and gives the
// registration test a suite name of its own.
class GraphicsRegistrationTest : public GraphicsBindingTest
{
};
} // namespace RegistrationOrderTests

using namespace RegistrationOrderTests;

// Both ways: every registered row is declared, and every internal call the engine assembly declares in
// the rows' classes is registered, so nothing a game calls stays unresolved.
TEST_F(GraphicsRegistrationTest, EachExportRegistersItsRowsInTheirOrderAndTheEngineAssemblyDeclaresThemAndNoOthers)
{
    // Ties one export to the table it must match. The table is held by pointer, so nothing is
    // copied and the two exports without rows can share kNoRows. The tables have static storage
    // and outlive the test.
    struct Case
    {
        // Used in failure messages alone, to tell which export a mismatch belongs to.
        const char* name;
        BindingExportFunction exportFunction;
        const std::vector<ClassRows>* rows;
    };
    // A new table has to be entered here as well, since a table without a case is compared with
    // nothing. The order of the cases is free: each export is compared on its own, and the second
    // pass starts after the last one.
    const Case cases[] = {
        {"graphics", &ExportGraphicsBindings, &kGraphicsRows},
        {"mesh", &ExportMeshBindings, &kMeshRows},
        {"texture", &ExportTextureBindings, &kTextureRows},
        {"shader", &ExportShaderBindings, &kShaderRows},
        {"culling group", &ExportCullingGroupBindings, &kCullingGroupRows},
        {"LOD group", &ExportLODBindings, &kLODRows},
        {"sprites", &ExportSpritesBindings, &kSpriteRows},
        {"billboards", &ExportBillboardRendererBindings, &kBillboardRows},
        {"light probe groups", &ExportLightProbeBindings, &kLightProbeGroupRows},
        {"spherical harmonics", &ExportSphericalHarmonicsL2Bindings, &kSphericalHarmonicsRows},
        {"sorting layers", &ExportSortingLayerBindings, &kSortingLayerRows},
        {"graphics settings", &ExportRenderingClassesBindings, &kGraphicsSettingsRows},
        {"gizmos", &ExportGizmoBindings, &kGizmoRows},
        {"procedural materials", &ExportSubstanceUtilityBindings, &kSubstanceUtilityRows},
        {"wind zones", &ExportWindZoneBindings, &kWindZoneRows},
        {"compute shaders", &ExportOstraEngineComputeShaderBindings, &kComputeRows},
        {"probe proxy volumes", &ExportLightProbeProxyVolumeBindings, &kLightProbeProxyVolumeRows},
        {"reflection probes", &ExportReflectionProbeBindings, &kReflectionProbeRows},
        {"dynamic GI", &ExportDynamicGIBindings, &kDynamicGIRows},
        {"GI debug view", &ExportGIDebugVisualisationBindings, &kGIDebugRows},
        {"Metro", &ExportOstraEngineMetroBindings, &kNoRows},
        {"Tizen", &ExportTizenBindings, &kNoRows},
    };
    // Collects across all exports because the second pass asks whether a declared call is
    // registered at all, not which export did it. A name inserted twice is kept once.
    std::set<std::string> allRegistered;
    for (const Case& c : cases)
    {
        // The names come back in the order of registration, which is what lets the next check
        // compare positions as well as contents.
        const std::vector<std::string> registered = BindingTest::NamesRegisteredBy(c.exportFunction);
        // Vector equality covers length, contents and order, so two swapped rows fail even though
        // the same names are present. EXPECT lets the loop go on, and one wrong table does not
        // hide the results of the exports after it.
        EXPECT_EQ(BuiltRows(*c.rows), registered) << c.name;
        // Walks the names really registered instead of the table, so an extra row that the table
        // lacks is also looked up in the engine assembly.
        for (const std::string& name : registered)
            EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << c.name << ": " << name;
        // The registered names go in, not the expected ones. A row that stands in the table but
        // was not registered is thus still absent from the set, and the second pass reports it if
        // the engine assembly declares it.
        allRegistered.insert(registered.begin(), registered.end());
    }
    // A separate loop, because a lookup made before all exports have run could miss a name that a
    // later case registers.
    for (const Case& c : cases)
        for (const ClassRows& rows : *c.rows)
        {
            // The declared names have the same "Class::member" form as the registered ones, which
            // makes the lookup in the set below possible.
            const std::vector<std::string> declared = BindingTest::DeclaredInternalCallsOf(rows.className);
            // Without this check a class name unknown to the engine assembly could pass unnoticed:
            // an empty list gives the loop below nothing to test.
            EXPECT_FALSE(declared.empty()) << rows.className;
            // count on a set is 0 or 1, so 1 means that some export registered the call. The case
            // name in the message is that of the table listing the class.
            for (const std::string& name : declared)
                EXPECT_EQ(1u, allRegistered.count(name)) << c.name << ": " << name << " is declared but not registered";
        }
}
