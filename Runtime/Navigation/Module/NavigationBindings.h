#pragma once
// The script calls of "OstraEngine.NavMesh", "OstraEngine.NavMeshPath", "OstraEngine.OffMeshLinkData"
// and "OstraEngine.OffMeshLink".
void ExportNavMeshBindings();
void ExportNavMeshPathBindings();
// The 68 calls of "OstraEngine.NavMeshAgent".
void ExportNavMeshAgentBindings();
// The 21 calls of "OstraEngine.NavMeshObstacle".
void ExportNavMeshObstacleBindings();
void ExportOffMeshLinkBindings();
