#pragma once
// The script calls of "OstraEngine.NavMesh", "OstraEngine.NavMeshPath", "OstraEngine.OffMeshLinkData"
// and "OstraEngine.OffMeshLink".
void ExportNavMeshBindings();
void ExportNavMeshPathBindings();
void ExportOffMeshLinkBindings();
