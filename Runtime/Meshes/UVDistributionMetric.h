#pragma once
// How much surface one unit of texture-coordinate area covers on a mesh: a robust statistic of the
// ratio between triangle areas in space and in uv space. Only reads the mesh.
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Mesh;
struct Matrix4x4f;

float ApproximateUVDistribution(const Mesh& mesh, int uvChannel);
// `matrix` (may be null) places the positions; uvScale multiplies u and v.
float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale, float minUVArea,
                                int uvChannel);
// (|x axis| |y axis| |z axis|)^2 of the matrix.
float GetDefaultMetric(const Matrix4x4f* matrix);
float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& uv0,
                            const Vector2f& uv1, const Vector2f& uv2, float unused0 = 0, float unused1 = 0);

float AverageOfFloats(const float* values, int count);
// Around the mean of all values, over those below it (side -1), above it (1) or all (0).
float StandardDeviationAroundMean(const float* values, int count, int side);
float AngleFromSideLengths(float a, float b, float c);
float EdgeLengthRatioSquared(const Vector3f& pa, const Vector3f& pb, const Vector2f& uva, const Vector2f& uvb);
