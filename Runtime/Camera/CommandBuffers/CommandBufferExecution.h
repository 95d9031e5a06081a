#pragma once
// Running a recorded command buffer. Preparation resolves the objects the stream names, takes the
// temporary render textures and material data, turns each renderer or mesh draw into one render
// node of the caller's queue and writes the results into the stream's reserved words. Execution
// replays the commands on the device through those nodes and puts back the device state the
// commands changed (targets, matrices, the pass context's command-buffer flag). Post-execution
// replays only the global shader properties into a pass context. After a run the owner calls the
// buffer's Cleanup.
//
// The camera and light event lists below this library reach these through the run functions that
// the player installs at start-up (InstallCommandBufferRunFunctions).
#include "Runtime/Shaders/Base/FastPropertyName.h"

class RenderNodeQueue;
class RenderTexture;
class RenderingCommandBuffer;
class ShaderPassContext;
struct CommandBufferRunFunctions;

// Must run before ExecuteCommandBuffer, with the same queue. An empty stream does nothing.
void FlattenCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue);
// Global properties go into the context's sheet, keywords into its keyword set for each draw.
// Without a preparation first nothing is drawn (the reserved words are 0).
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, const RenderNodeQueue& queue);
// Only when the buffer records global properties: the global-property commands and the binding of
// its temporaries, into the context.
void PostExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context);

// Resolves a render-target reference: type 1 the colour target bound now; 2 to 15 the rendering
// camera's built-in textures (2 may be null: the back buffer); any other type the temporary named
// nameID, or, with no name, *texture unchanged (the prepared object). A missing texture logs a
// warning (once per text) and returns false. `context` names the command in the message.
bool GetAndCheckRT(RenderingCommandBuffer& buffer, int type, ZazovoDor::FastPropertyName nameID, const char* context,
                   RenderTexture** texture);

// The scripts' immediate run: prepares into a queue of its own, executes with the given context,
// cleans the buffer up and releases the queue.
void ExecuteCommandBufferImmediately(RenderingCommandBuffer& buffer, ShaderPassContext& context);

// The three passes as the event lists call them.
const CommandBufferRunFunctions& GetProductionCommandBufferRunFunctions();
void InstallCommandBufferRunFunctions();
void UninstallCommandBufferRunFunctions();
