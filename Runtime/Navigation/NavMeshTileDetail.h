#pragma once
// The detail triangles of one polygon of an added tile (a fan of the polygon when it has none).
struct dtMeshTile;
struct dtPoly;

int dtGetDetailTriangleCount(const dtMeshTile* tile, const dtPoly* poly, int polyIndex);
void dtGetDetailTriangle(const dtMeshTile* tile, const dtPoly* poly, int polyIndex, int tri, const float* v[3]);
