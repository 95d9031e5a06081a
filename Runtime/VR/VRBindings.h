#pragma once
// The VR script calls (OstraEngine.VR): the VR module's internal-call callback.
void ExportVRBindings();
