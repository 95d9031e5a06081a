#pragma once
// The one record of what the graphics device can do. Constructed with conservative defaults,
// filled once by the device backend while the device is created, then only read (except the
// shader hardware tier, which the device may change).
#include <cstdint>

#include "Runtime/Foundation/Memory/OstraStr.h"

enum
{
    kCapsTextureFormatCount = 62,
    kCapsRenderTextureFormatCount = 23,
    kCapsDepthBufferFormatCount = 3,
    kCapsMaxRendererTags = 10
};

// The OpenGL ES backend's own part of the record. The backend owns its meaning; the fields here
// are those other subsystems read.
struct GraphicsCapsGLES
{
    int deviceLevel = 0; // GfxDeviceLevelGL after clamping: 0 none, 1-4 ES 2.0-3.1 AEP, 5-13 desktop
    int driverMajorVersion = 0;
    int driverMinorVersion = 0;
    bool hasMapBufferRange = false;
    int textureSwizzleKind = 0; // 0 none, 1 BGRA formats only, 2 full swizzle
    int transformFeedbackBufferCount = 0;
    bool hasUniformBuffers = false;
    bool hasAlphaClearBeforePresent = true;

    // Filled by the backend's capability probe.
    int majorVersion = 0;      // GL_MAJOR_VERSION (2 at ES 2.0)
    int minorVersion = 0;
    int versionFromString = 0; // the number after "OpenGL ES" in GL_VERSION, else 0
    int maxVertexAttributes = 0;
    int maxTextureUnits = 0;
    int maxUniformBufferBindings = 0;
    int sharedBufferTarget = 1; // gl::BufferTarget used for buffer work on non-Mali GPUs
    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false;
    bool isIntel = false, isNvidia = false, isAMD = false, isVivante = false;
    bool isLegacyES2GPU = false;
    bool hasAdrenoWorkarounds = false;
    bool hasPowerVROrMaliWorkarounds = false;
    bool useDXTWithoutStorage = false;
    bool useRequestedBufferTarget = false;
    bool needsAMDBlitRebind = false;
    bool hasReadDrawFramebuffer = false;
    bool hasBlitFramebuffer = false;
    bool hasCopyBuffer = false;
    bool hasSamplerObjects = false;
    bool hasDrawBaseVertex = false;
    bool hasInstancing = false;
    bool requiresVertexArrayObject = false;
    bool hasPolygonMode = false;
    bool hasClearDepthf = true;
    bool hasSRGBWriteControl = false;
    bool hasES3Features = false;
    bool hasVertexArrayObject = false;
    bool hasProgramBinary = false;

    // The rest of the OpenGL ES probe's answers.
    bool forceClamped = false; // the "force-clamped" option: extension-based answers are false
    int maxSamples = 1;
    int hasVertexTextureUnits = 0;
    int maxShaderStorageBufferBindings = 0;
    int maxAtomicCounterBufferBindings = 0;
    int maxUniformBlockSize = 0;
    int maxVertexUniformComponents = 0;
    const char* shaderPlatformNames[1] = {};
    int shaderPlatformNameCount = 0;
    int defaultColorFormat = 0; // RenderTextureFormat of the default colour buffer
    bool hasSRGB = false, hasSRGBDecode = false, hasSRGBS3TC = false, hasSRGBPVRTC = false;
    bool hasES3Compatibility = false, hasES31Compatibility = false;
    bool hasBinaryShaderCache = false;
    bool hasGeometryShaders = false, hasTessellationShaders = false, hasBufferStorage = false;
    bool hasDebugKHR = false, hasDebugOutput = false, hasDebugMarkers = false, hasDebugLabels = false;
    int framebufferAttachTarget = 0x8D40; // GL_FRAMEBUFFER
    bool hasScaledMultisampleBlit = false, hasInvalidateFramebuffer = false, hasDrawBuffers = false;
    bool needsDrawBufferNone = false, hasDepth24 = false;
    bool hasTextureStorage = false, isESLevelOrLegacy = false, hasMultisampleTextures = false, hasBaseLevel = false;
    bool hasCopyImage = false, hasSeamlessCubeMap = false, hasES2TextureStorage = false;
    bool hasMapBuffer = false, hasQueryBuffer = false;
    bool hasIndirectParameters = false, hasClearBuffer = false, hasMapBufferRangeForClear = false;
    bool hasDrawIndirect = false, hasMultiDrawIndirect = false;
    bool hasPackedDepthStencil = false, hasStencilTexturing = false, hasES3FeaturesForShaders = false;
    bool hasFragmentHighPrecision = false, hasShaderTextureLod = false;
    bool hasDisjointTimerQuery = false;
    bool hasES2Compatibility = false, hasInternalFormatQuery2 = false, hasDirectStateAccess = false;
    bool hasDepthNonlinear = false, hasCoverageSample = false;
    // Read by the device's state objects; the probe never sets them on this platform.
    bool hasFramebufferSRGBWrites = false;      // sRGB framebuffer writes can be requested
    bool disableSRGBWriteOnLinearTargets = false;
    bool useColorMaskWorkaround = false;        // "write nothing" blends with (zero, one) instead of mask 0
    bool bindFramebufferImmediately = false;
    bool requiresPointSizeEnable = false; // point draws enable GL_PROGRAM_POINT_SIZE around themselves
    bool requiresFinishBeforeUpload = false; // a glFinish before the first upload into an existing texture each frame
    bool hasPowerVRCubeLodRetry = false; // recompile failed fragment shaders without the cube LOD extension; never set by the probe
};

struct GraphicsCaps
{
    OstraStr rendererString;
    OstraStr vendorString;
    OstraStr versionString;
    OstraStr fullVersionString;
    OstraStr driverString;
    int vendorID = 0;
    int deviceID = 0;
    int shaderLevel = 20;
    int activeTier = 2; // GfxShaderHardwareTier
    unsigned defaultStreamChannels = 4; // bit per shader channel
    float graphicsMemoryMB = 16.0f;
    bool usesOpenGLTextureCoords = false;
    bool needsHalfTexelOffset = false;
    int maxVSyncCount = 0;
    int maxAnisotropy = 1;
    int maxTextureUnits = 8;
    int maxTextureUnitsBound = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxTextureArraySlices = 1;
    int maxRenderTargets = 1;
    bool hasHDRSupport = false;
    bool hasAnisotropicFiltering = false;
    bool hasTextureLodBias = false;
    bool hasMipMaxLevel = false;
    bool hasMultiSampleRenderTargets = false;
    bool hasMultiSampleAutoResolve = false;
    // Read when the camera decides whether to render through an intermediate texture.
    bool cameraFlag0 = false;
    bool cameraFlag1 = false;
    bool cameraFlag2 = false;
    bool hasBlendSpecialFactors = true;
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSub = false;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasS3TC = false;
    bool hasRenderTextureMipMaps = false;
    bool supportsTextureFormat[kCapsTextureFormatCount];
    bool supportsRenderTextureFormat[kCapsRenderTextureFormatCount];
    bool supportsRandomWriteFormat[kCapsRenderTextureFormatCount];
    int msaaSampleMasks[kCapsRenderTextureFormatCount];
    int msaaSampleMasksAlternate[kCapsRenderTextureFormatCount];
    int msaaSampleMasksDepth[kCapsDepthBufferFormatCount];
    bool hasLinearFilterHalfFloat = true;
    bool hasLinearFilterFloat = true;
    bool hasLinearFilterDepthFormat = true;
    bool isOpenGLES = false;
    bool hasNativeQuads = false;
    bool has3DTextures = false;
    // Float coefficient textures take (c3, c1, c2, c0 - c6) instead of (c0 - c6, c3, c1, c2); the
    // OpenGL ES device never sets it.
    bool swapsFloatTexelOrder = false;
    bool has2DArrayTextures = false;
    int npotSupport = 0; // 0 none, 1 restricted, 2 full
    int npotRenderTextureSupport = 0; // also the image-effect level: effects need render textures of any size
    bool npotRestrictedExcludesCompressed = false;
    bool hasSRGBReadWrite = false;
    bool hasComputeShaders = false;
    bool hasInstancing = false;
    bool hasRenderTextures = true;
    // Image effects and grab passes: render textures, and of the screen's (any) size.
    bool SupportsImageEffects() const { return hasRenderTextures && npotRenderTextureSupport > 0; }
    bool hasRenderToCubemap = true;
    bool hasRenderTo3DAndArrays = false;
    bool hasStencil = true;
    bool hasNativeDepthTexture = true;
    bool hasRawShadowDepthSampling = true;
    bool hasDepthCubemaps = false;
    bool hasDepthTextures = false;
    bool hasDepthStencilTextures = false;
    bool hasShadowSamplers = true;
    bool isTiledGPU = false;
    bool isPowerVR = false;
    bool hasDesktopRenderLoopFlag = true;
    bool hasTransformFeedback = false;
    bool hasHalfFloatVertices = false;
    bool hasSNorm8Vertices = false;
    bool needsVertexColorSwizzle = false;
    // The font cache, discarding on tiled GPUs, immediate drawing and light-geometry drawing read these.
    bool fontCacheFlag = false;
    bool discardOnTiledGPUs = false;
    bool immediateUsesDynamicVBO = true;
    bool lightGeometryFlag = false;
    bool hasRenderPath2 = false;
    bool hasRenderPath3 = false;
    int singlePassStereo = 0;
    int sparseTextureSupport = 0;
    int copyTextureSupport = 0;
    bool isES2Level = false;
    // Read by render-texture creation, shadow rendering and the depth pass.
    bool noCubeRenderTextureMips = false;
    bool noVolumeRenderTextureMips = false;
    bool prefersRGBAPointShadows = false;
    bool hasGeneralAttributeSlots = false; // vertex input binds by general attribute slots
    // Program compatibility of a desktop context with ES 3.0 / ES 3.1 programs.
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    // Tags of the sub-programs the device runs ("gles ", "gles3 ", "glcore ").
    const char* rendererTags[kCapsMaxRendererTags] = {};
    int rendererTagCount = 0;

    // Written by the OpenGL ES probe, read by scripts' system information and the render loops.
    bool hasStereo = false;
    bool hasTimerQuery = false;
    bool isAboveES2 = false;
    bool isDesktopGL = false;
    int maxTexCoords = 8;

    GraphicsCapsGLES gles;

    GraphicsCaps();

    // Once the backend has filled the record: clears the deferred render paths and runs the
    // capability post-initialisation callbacks.
    void SharedCapsPostInitialize();
    // Releases the strings' storage.
    void ClearMemory();
    // ClearMemory on the global record, when the device is destroyed.
    static void CleanupGraphicsCapsMemory();
};

GraphicsCaps& GetGraphicsCaps();

// Empty when the device is good enough for the renderer kind (GfxDeviceRenderer), else the
// message to show. The caller passes the device's renderer.
OstraStr CheckGPUSupported(int renderer);

// Helpers for backends that fill the record from the driver's answers.
// Video memory estimated from the physical memory, in MB.
float EstimateGraphicsMemoryMB(int physicalMemoryMB);
// fullVersionString and driverString from the driver's version string.
void SetGLVersionStrings(GraphicsCaps& caps, const char* version);
// The shader hardware tier of an OpenGL device level and renderer string.
int GetGLShaderHardwareTier(int deviceLevel, const char* renderer);
