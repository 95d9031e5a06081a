#pragma once
// The demo game's render texture: "DemoTarget" in level0, loaded with the level and created on
// the device when it is first bound.
void AddDemoRenderTextureWriters();
