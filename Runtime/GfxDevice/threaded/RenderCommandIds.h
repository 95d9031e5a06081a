#pragma once
// The identifiers of the render command stream between the threaded client and its render thread.
// Each command is its identifier (one 32-bit item) followed by its argument items; the stream
// lives inside the process only, so pointers travel at their native size.
#include <cstdint>

enum RenderCommandId : uint32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxBufferedFrames = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetUserBackfaceMode = 10005,
    kGfxCmd_SetForceCullMode = 10006,
    kGfxCmd_SetInvertProjectionMatrix = 10007,
    kGfxCmd_RenderTargetBarrier = 10008,
    kGfxCmd_CreateBlendState = 10009,
    kGfxCmd_CreateDepthState = 10010,
    kGfxCmd_CreateStencilState = 10011,
    kGfxCmd_CreateRasterState = 10012,
    kGfxCmd_SetBlendState = 10013,
    kGfxCmd_SetDepthState = 10014,
    kGfxCmd_SetStencilState = 10015,
    kGfxCmd_SetRasterState = 10016,
    kGfxCmd_SetSRGBWrite = 10017,
    kGfxCmd_SetWorldMatrix = 10018,
    kGfxCmd_SetViewMatrix = 10019,
    kGfxCmd_SetProjectionMatrix = 10020,
    kGfxCmd_UpdateViewProjectionMatrix = 10021,
    kGfxCmd_SetBackfaceMode = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetScissorRect = 10030,
    kGfxCmd_DisableScissor = 10031,
    kGfxCmd_SetTextures = 10032,
    kGfxCmd_SetTextureParams = 10033,
    kGfxCmd_SetShaderPropertiesCopied = 10034,
    kGfxCmd_SetShaderPropertiesShared = 10035,
    kGfxCmd_SetShadersMainThread = 10036,
    kGfxCmd_DestroySubProgram = 10037,
    kGfxCmd_UpdateConstantBuffer = 10038,
    kGfxCmd_EndGeometryJobFrame = 10040,
    kGfxCmd_PutGeometryJobFence = 10041,
    kGfxCmd_ScheduleGeometryJobs = 10042,
    kGfxCmd_ScheduleDynamicVBOGeometryJobs = 10043,
    kGfxCmd_BeginDynamicBatching = 10045,
    kGfxCmd_DynamicBatchMesh = 10046,
    kGfxCmd_EndDynamicBatching = 10047,
    kGfxCmd_AddSetPassStat = 10048,
    kGfxCmd_ReleaseSharedMeshData = 10049,
    kGfxCmd_ReleaseSharedTextureData = 10050,
    kGfxCmd_ReleaseAsyncCommandHeader = 10051,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10052,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10053,
    kGfxCmd_UpdateSkinPoseBuffer = 10054,
    kGfxCmd_SkinOnGPU = 10055,
    kGfxCmd_CreateColorRenderSurfacePlatform = 10056,
    kGfxCmd_CreateDepthRenderSurfacePlatform = 10057,
    kGfxCmd_AliasRenderSurfacePlatform = 10058,
    kGfxCmd_DestroyRenderSurfacePlatform = 10059,
    kGfxCmd_DiscardContents = 10060,
    kGfxCmd_SetRenderTargets = 10061,
    kGfxCmd_ResolveColorSurface = 10062,
    kGfxCmd_ResolveDepthIntoTexture = 10063,
    kGfxCmd_SetBackBufferColorDepthSurface = 10064,
    kGfxCmd_SetSurfaceFlags = 10065,
    kGfxCmd_RegisterNativeTexture = 10066,
    kGfxCmd_UnregisterNativeTexture = 10067,
    kGfxCmd_UploadTexture2D = 10068,
    kGfxCmd_UploadTextureSubData2D = 10069,
    kGfxCmd_UploadTextureCube = 10070,
    kGfxCmd_UploadTexture3D = 10071,
    kGfxCmd_UploadTexture2DArray = 10072,
    kGfxCmd_DeleteTexture = 10073,
    kGfxCmd_CreateSparseTexture = 10074,
    kGfxCmd_UploadSparseTextureTile = 10075,
    kGfxCmd_CopyTexture = 10076,
    kGfxCmd_CopyTextureSlice = 10077,
    kGfxCmd_CopyTextureRegion = 10078,
    kGfxCmd_BeginFrame = 10079,
    kGfxCmd_EndFrame = 10080,
    kGfxCmd_PresentFrame = 10081,
    kGfxCmd_HandleInvalidState = 10082,
    kGfxCmd_Flush = 10083,
    kGfxCmd_FinishRendering = 10084,
    kGfxCmd_InsertCPUFence = 10085,
    kGfxCmd_ImmediateVertex = 10086,
    kGfxCmd_ImmediateNormal = 10087,
    kGfxCmd_ImmediateColor = 10088,
    kGfxCmd_ImmediateTexCoordAll = 10089,
    kGfxCmd_ImmediateTexCoord = 10090,
    kGfxCmd_ImmediateBegin = 10091,
    kGfxCmd_ImmediateEnd = 10092,
    kGfxCmd_CaptureScreenshot = 10093,
    kGfxCmd_ReadbackImage = 10094,
    kGfxCmd_GrabIntoRenderTexture = 10095,
    kGfxCmd_SetActiveContext = 10096,
    kGfxCmd_ResetFrameStats = 10097,
    kGfxCmd_BeginFrameStats = 10098,
    kGfxCmd_EndFrameStats = 10099,
    kGfxCmd_SaveDrawStats = 10100,
    kGfxCmd_RestoreDrawStats = 10101,
    kGfxCmd_SynchronizeStats = 10102,
    kGfxCmd_SetGlobalDepthBias = 10103,
    kGfxCmd_SetWireframe = 10105,
    kGfxCmd_QuitRenderThread = 10106,
    kGfxCmd_CreateIndexBuffer = 10107,
    kGfxCmd_CreateVertexBuffer = 10108,
    kGfxCmd_DeleteBuffer = 10109,
    kGfxCmd_UpdateBuffer = 10110,
    kGfxCmd_EndBufferWrite = 10111,
    kGfxCmd_DrawBuffers = 10113,
    kGfxCmd_DynamicVBOReleaseChunk = 10114,
    kGfxCmd_DynamicVBODrawChunk = 10115,
    kGfxCmd_SwapDynamicVBOBuffers = 10116,
    kGfxCmd_CallDisplayList = 10117,
    kGfxCmd_EndDisplayList = 10118,
    kGfxCmd_AllocRenderSurface = 10125,
    kGfxCmd_CopyRenderSurfaceDesc = 10126,
    kGfxCmd_DeallocRenderSurface = 10127,
    kGfxCmd_ReleaseThreadOwnership = 10128,
    kGfxCmd_AcquireThreadOwnership = 10129,
    kGfxCmd_InsertCustomMarker = 10139,
    kGfxCmd_InsertCustomMarkerCallback = 10140,
    kGfxCmd_SetComputeBufferData = 10141,
    kGfxCmd_GetComputeBufferData = 10142,
    kGfxCmd_SetComputeBufferCounterValue = 10143,
    kGfxCmd_CopyComputeBufferCount = 10144,
    kGfxCmd_SetRandomWriteTargetTexture = 10145,
    kGfxCmd_SetRandomWriteTargetBuffer = 10146,
    kGfxCmd_ClearRandomWriteTargets = 10147,
    kGfxCmd_CreateComputeProgram = 10148,
    kGfxCmd_DestroyComputeProgram = 10149,
    kGfxCmd_ResolveComputeProgramResources = 10150,
    kGfxCmd_CreateComputeConstantBuffers = 10151,
    kGfxCmd_DestroyComputeConstantBuffers = 10152,
    kGfxCmd_CreateComputeBuffer = 10153,
    kGfxCmd_DestroyComputeBuffer = 10154,
    kGfxCmd_UpdateComputeConstantBuffers = 10155,
    kGfxCmd_SetComputeProgram = 10156,
    kGfxCmd_UpdateComputeResources = 10157,
    kGfxCmd_DispatchComputeProgram = 10158,
    kGfxCmd_DispatchComputeProgramIndirect = 10159,
    kGfxCmd_DrawNullGeometry = 10160,
    kGfxCmd_DrawNullGeometryIndirect = 10161,
    kGfxCmd_DestroyGpuProgram = 10163,
    kGfxCmd_SetStereoTarget = 10164,
    kGfxCmd_SetSinglePassStereo = 10165,
    kGfxCmd_SendVRDeviceEvent = 10166,
    kGfxCmd_SwitchCommandQueue = 10167,
    kGfxCmd_ReleaseClientDevice = 10168,
    kGfxCmd_CreateQueuedGpuPrograms = 10169,
    kGfxCmd_SetTextureName = 10170,
    kGfxCmd_SetRenderSurfaceName = 10171,
    kGfxCmd_SetBufferName = 10172,
    kGfxCmd_SetGpuProgramName = 10173,
    kGfxCmd_AsyncResourceUpload = 10174,
    kGfxCmd_SyncAsyncResourceUpload = 10175,
    kGfxCmd_SetComputeUniform = 10176,
};

enum : uint32_t
{
    kGfxCmdFirst = 10001,
    kGfxCmdLast = 10176,
    kGfxCmdCount = kGfxCmdLast - kGfxCmdFirst + 1
};

// True for the identifiers no writer produces (and the reader hands to its fallback).
inline bool IsReservedRenderCommand(uint32_t id)
{
    switch (id)
    {
        case 10002:
        case 10022:
        case 10023:
        case 10024:
        case 10025:
        case 10028:
        case 10029:
        case 10039:
        case 10044:
        case 10104:
        case 10112:
        case 10119:
        case 10120:
        case 10121:
        case 10122:
        case 10123:
        case 10124:
        case 10130:
        case 10131:
        case 10132:
        case 10133:
        case 10134:
        case 10135:
        case 10136:
        case 10137:
        case 10138:
        case 10162:
            return true;
        default:
            return id < kGfxCmdFirst || id > kGfxCmdLast;
    }
}
