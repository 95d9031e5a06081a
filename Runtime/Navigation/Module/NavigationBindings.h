#pragma once
// The script calls of "OstraEngine.NavMesh", "OstraEngine.NavMeshPath", "OstraEngine.OffMeshLinkData"
// and "OstraEngine.OffMeshLink".
void ExportNavMeshBindings();
void ExportNavMeshPathBindings();
// The 68 calls of "OstraEngine.NavMeshAgent".
void ExportNavMeshAgentBindings();
void ExportOffMeshLinkBindings();
