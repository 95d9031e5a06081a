#pragma once
// Which render texture owns a device surface. The device only knows surfaces; the active render
// texture is found by looking its bound surface up here. The map lives as long as the device.
#include <cstdint>

struct RenderSurfaceBase;
class RenderTexture;

namespace RenderTextureMap
{
// Created with the device, destroyed with it. Without a map, queries answer null and updates are
// dropped.
void Initialize();
void Cleanup();
bool IsInitialized();

RenderTexture* Query(const RenderSurfaceBase* surface);
// A null surface is ignored; otherwise the entry is inserted or overwritten.
void Update(const RenderSurfaceBase* surface, RenderTexture* texture);
void Remove(const RenderSurfaceBase* surface);

// For tests of the table itself.
int GetEntryCount();
int GetBucketCount();
} // namespace RenderTextureMap
