#pragma once
// Registers the 2D components' script calls (the module's internal-call callback).
void ExportPhysics2DBindings();
