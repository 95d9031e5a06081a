#pragma once
// What a linked GLSL program reads, asked from GL and described as GpuProgramParameters: value
// parameters (by location, or by offset inside a uniform block), samplers (each given its own
// texture unit), images, storage buffers with their atomic counters, and uniform blocks.
class GpuProgramParameters;
class PropertyNamesSet;

// The program must be bound (samplers are set to their units here).
void FillParamsBaseGLES(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names);
// The engine's name for a GLSL built-in or a translator-made name, or null.
const char* GetGLSLPropertyNameRemapGLES(const char* name);
