/*
 * Works out world-space position, rotation and matrices of a node by starting from its local value
 * and folding in one ancestor after another along parentIndex until -1. The inverse conversions
 * need the opposite order, so they collect the chain first and peel it off from the root down.
 * World setters combine the two: they bring the value into the parent's space with an inverse
 * conversion, then hand it to the local setters. Those store it, compare it exactly with the old
 * value and mark the subtree as changed. Nothing is cached, so the cost of a query grows with the
 * node's depth.
 */
#include "Runtime/ObjectModel/Transform/TransformSpace.h"

#include <cmath>
#include <vector>

namespace
{
// NaN is unequal to itself, so a NaN on either side counts as a difference, while 0 and -0 count
// as equal.
inline bool Differs(float a, float b)
{
    return !(a == b);
}

inline bool Differs(const Vector3f& a, const Vector3f& b)
{
    return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z);
}

inline bool Differs(const Quaternionf& a, const Quaternionf& b)
{
    return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z) || Differs(a.w, b.w);
}

inline Matrix3x3f Mul(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
    return r;
}

inline Matrix3x3f Transposed(const Matrix3x3f& m)
{
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = m.Get(c, row);
    return r;
}

// Builds R * diag(s) by scaling column c with s[c], so a vector multiplied by the result is scaled
// first and rotated afterwards.
inline Matrix3x3f RotationScale(const math::trsX& trs)
{
    Matrix3x3f m;
    QuaternionToMatrix(trs.q, m);
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m.Get(row, c) *= trs.s[c];
    return m;
}

inline Vector3f ApplyTRS(const math::trsX& trs, const Vector3f& p)
{
    return trs.t + RotateVectorByQuat(trs.q, Scale(trs.s, p));
}

// An axis scaled to almost nothing cannot be undone, so its component passes through undivided
// instead of becoming infinite: v = 3 with s = 0 gives 3.
inline float DivideUnlessTiny(float v, float s)
{
    return std::fabs(s) < 1e-9f ? v : v / s;
}

// The chain of a node from the hierarchy root down to the node itself.
class RootFirstChain
{
public:
    // Records the nodes leaf first, as parentIndex leads upwards; the index operator reverses
    // them. Chains of up to 64 nodes need no heap allocation.
    RootFirstChain(const TransformHierarchy& h, uint32_t index)
    {
        int32_t node = (int32_t)index;
        while (node != -1)
        {
            if (m_Count < kInline)
                m_Inline[m_Count] = node;
            else
            {
                // The 65th node moves the chain to the heap, the 64 inline entries first, so a
                // non-empty m_Heap holds the whole chain and can be read alone.
                if (m_Heap.empty())
                    m_Heap.assign(m_Inline, m_Inline + kInline);
                m_Heap.push_back(node);
            }
            ++m_Count;
            node = h.parentIndex[node];
        }
    }
    size_t size() const { return m_Count; }
    // i = 0 is the hierarchy root.
    int32_t operator[](size_t i) const
    {
        // The root was stored last: in a chain of 3, i = 0 reads entry 2 and i = 2 reads entry 0,
        // the node itself.
        size_t k = m_Count - 1 - i;
        return m_Heap.empty() ? m_Inline[k] : m_Heap[k];
    }

private:
    enum { kInline = 64 };
    int32_t m_Inline[kInline];
    std::vector<int32_t> m_Heap;
    size_t m_Count = 0;
};
} // namespace

namespace math
{
void convert(const trsX& trs, Matrix4x4f& out)
{
    Matrix3x3f m = RotationScale(trs);
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            out.Get(row, c) = m.Get(row, c);
        out.Get(3, c) = 0.0f;
    }
    out.Get(0, 3) = trs.t.x;
    out.Get(1, 3) = trs.t.y;
    out.Get(2, 3) = trs.t.z;
    out.Get(3, 3) = 1.0f;
}

// Cosine of an angle given in turns. With r the nearest whole turn, u = 0.25 - |t - r| lies in
// -0.25..0.25 and cos(2 pi t) equals sin(2 pi u), which an odd polynomial approximates. For t =
// 0.5, r is 0, u is -0.25 and the result is about -1.
static inline float CosFromTurns(float t)
{
    const float kRound = 8388608.0f;
    // Adding 2^23 with t's own sign pushes the sum to where floats are whole numbers apart, so
    // subtracting it again leaves t rounded. The volatile keeps the compiler from cancelling the
    // pair.
    volatile float bias = t < 0.0f ? -kRound : kRound;
    float r = (t + bias) - bias;
    float u = 0.25f - std::fabs(t - r);
    float u2 = u * u;
    return u * (6.28318548f - 41.2831841f * u2 + 76.0354614f * u2 * u2);
}

void sincos_fast(float angle, float& outSin, float& outCos)
{
    float t = angle * 0.159154937f;
    outCos = CosFromTurns(t);
    // The sine is the cosine a quarter turn earlier.
    outSin = CosFromTurns(t - 0.25f);
}
} // namespace math

// A mirror on one side of a rotation can be moved to the other side by negating components: one
// flips when the signs of the two other axes differ. With s = (-1, 1, 1), y and z flip and x
// stays; with three negative axes nothing flips. Applying it twice gives q back.
Quaternionf MirrorRotationByScale(const Vector3f& s, const Quaternionf& q)
{
    bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
    Quaternionf r = q;
    if (ny != nz)
        r.x = -r.x;
    if (nx != nz)
        r.y = -r.y;
    if (nx != ny)
        r.z = -r.z;
    return r;
}

// The node's own rotation and scale play no part: its translation is already a point in the
// parent's space, so only ancestors are applied.
Vector3f CalculateGlobalPosition(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f p = h.localTRS[access.index].t;
    for (int32_t a = h.parentIndex[access.index]; a != -1; a = h.parentIndex[a])
        p = ApplyTRS(h.localTRS[a], p);
    return p;
}

Quaternionf CalculateGlobalRotation(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    Quaternionf q = h.localTRS[access.index].q;
    // q has to be mirrored by the ancestor's scale before the ancestor's rotation is multiplied on
    // the left. Only the signs of the scales matter here; their sizes, and the skew they can
    // cause, are left out.
    for (int32_t a = h.parentIndex[access.index]; a != -1; a = h.parentIndex[a])
        q = h.localTRS[a].q * MirrorRotationByScale(h.localTRS[a].s, q);
    return q;
}

// The full 3x3 product, which keeps the skew that a non-uniform scale above a rotated child
// produces.
Matrix3x3f CalculateGlobalRS(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    Matrix3x3f m = RotationScale(h.localTRS[access.index]);
    for (int32_t a = h.parentIndex[access.index]; a != -1; a = h.parentIndex[a])
        m = Mul(RotationScale(h.localTRS[a]), m);
    return m;
}

// Takes the world rotation back out of the rotation-scale product. What remains is scale on the
// diagonal and skew beside it; for a root node it is just diag(s).
Matrix3x3f CalculateGlobalSM(TransformAccessReadOnly access)
{
    Matrix3x3f r;
    QuaternionToMatrix(CalculateGlobalRotation(access), r);
    return Mul(Transposed(r), CalculateGlobalRS(access));
}

// World = parent * local for affine 3x4 matrices kept as 12 floats (columns, then translation).
static inline void ComposeAffine(const math::trsX& parent, float* m)
{
    Matrix3x3f p = RotationScale(parent);
    float r[12];
    for (int c = 0; c < 4; ++c)
    {
        const float x = m[c * 3], y = m[c * 3 + 1], z = m[c * 3 + 2];
        for (int row = 0; row < 3; ++row)
            r[c * 3 + row] = p.m_Data[row] * x + p.m_Data[3 + row] * y + p.m_Data[6 + row] * z;
    }
    // Only the fourth column is a point and takes the parent's translation; the first three are
    // axes.
    r[9] += parent.t.x;
    r[10] += parent.t.y;
    r[11] += parent.t.z;
    for (int i = 0; i < 12; ++i)
        m[i] = r[i];
}

Matrix4x4f CalculateGlobalMatrix(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    const math::trsX& own = h.localTRS[access.index];
    Matrix3x3f rs = RotationScale(own);
    float m[12];
    for (int i = 0; i < 9; ++i)
        m[i] = rs.m_Data[i];
    m[9] = own.t.x;
    m[10] = own.t.y;
    m[11] = own.t.z;
    for (int32_t a = h.parentIndex[access.index]; a != -1; a = h.parentIndex[a])
        ComposeAffine(h.localTRS[a], m);
    Matrix4x4f out;
    for (int c = 0; c < 4; ++c)
    {
        out.Get(0, c) = m[c * 3];
        out.Get(1, c) = m[c * 3 + 1];
        out.Get(2, c) = m[c * 3 + 2];
        out.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return out;
}

// Only the axes are free of scale: the position still includes the ancestors' scales.
Matrix4x4f CalculateGlobalMatrixNoScale(TransformAccessReadOnly access)
{
    Matrix4x4f m;
    m.SetTR(CalculateGlobalPosition(access), CalculateGlobalRotation(access));
    return m;
}

Matrix4x4f CalculateInverseGlobalMatrixNoScale(TransformAccessReadOnly access)
{
    Matrix4x4f m;
    m.SetTRInverse(CalculateGlobalPosition(access), CalculateGlobalRotation(access));
    return m;
}

Matrix3x3f InvertMatrix3x3OrIdentity(const Matrix3x3f& m)
{
    float a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    float d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    float g = m.Get(2, 0), hh = m.Get(2, 1), i = m.Get(2, 2);
    // Cofactors of the first row, used for the determinant and then written as the first column,
    // because the inverse is the transposed cofactor matrix.
    float c00 = e * i - f * hh, c01 = -(d * i - f * g), c02 = d * hh - e * g;
    float det = a * c00 + b * c01 + c * c02;
    // The limit applies to the product of the scales: a uniform scale of 1e-11 has a determinant
    // of about 1e-33 and yields the identity.
    if (std::fabs(det) < 1e-30f)
        return Matrix3x3f::identity;
    float inv = 1.0f / det;
    Matrix3x3f r;
    r.Get(0, 0) = c00 * inv;
    r.Get(1, 0) = c01 * inv;
    r.Get(2, 0) = c02 * inv;
    r.Get(0, 1) = -(b * i - c * hh) * inv;
    r.Get(1, 1) = (a * i - c * g) * inv;
    r.Get(2, 1) = -(a * hh - b * g) * inv;
    r.Get(0, 2) = (b * f - c * e) * inv;
    r.Get(1, 2) = -(a * f - c * d) * inv;
    r.Get(2, 2) = (a * e - b * d) * inv;
    return r;
}

Matrix4x4f CalculateWorldToLocalMatrix(TransformAccessReadOnly access)
{
    Matrix4x4f m = CalculateGlobalMatrix(access);
    Matrix3x3f rs;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            rs.Get(row, c) = m.Get(row, c);
    Matrix3x3f inv = InvertMatrix3x3OrIdentity(rs);
    // The inverse of x -> A x + t is x -> A' x - A' t, so the position goes through the inverted
    // 3x3 and is negated below. With a singular matrix that leaves a plain shift by -t.
    Vector3f t = inv.MultiplyVector3(m.GetPosition());
    Matrix4x4f out;
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            out.Get(row, c) = inv.Get(row, c);
        out.Get(3, c) = 0.0f;
    }
    out.Get(0, 3) = -t.x;
    out.Get(1, 3) = -t.y;
    out.Get(2, 3) = -t.z;
    out.Get(3, 3) = 1.0f;
    return out;
}

Vector3f TransformPoint(TransformAccessReadOnly access, const Vector3f& p)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f r = p;
    for (int32_t a = (int32_t)access.index; a != -1; a = h.parentIndex[a])
        r = ApplyTRS(h.localTRS[a], r);
    return r;
}

// Like TransformPoint but without the translations, so the result keeps the scales.
Vector3f TransformVector(TransformAccessReadOnly access, const Vector3f& v)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f r = v;
    for (int32_t a = (int32_t)access.index; a != -1; a = h.parentIndex[a])
        r = RotateVectorByQuat(h.localTRS[a].q, Scale(h.localTRS[a].s, r));
    return r;
}

// Keeps the length of d for unit rotations: ancestor scales contribute only their signs, and the
// node's own scale is ignored entirely. The tests use < 0, so unlike in MirrorRotationByScale a -0
// does not flip.
Vector3f TransformDirection(TransformAccessReadOnly access, const Vector3f& d)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f r = RotateVectorByQuat(h.localTRS[access.index].q, d);
    for (int32_t a = h.parentIndex[access.index]; a != -1; a = h.parentIndex[a])
    {
        const Vector3f& s = h.localTRS[a].s;
        if (s.x < 0.0f)
            r.x = -r.x;
        if (s.y < 0.0f)
            r.y = -r.y;
        if (s.z < 0.0f)
            r.z = -r.z;
        r = RotateVectorByQuat(h.localTRS[a].q, r);
    }
    return r;
}

// Undoes the outermost node first, since it was applied last on the way up. In each step
// translation, rotation and scale come off in that order, the reverse of ApplyTRS.
void InverseTransformPosition(TransformAccessReadOnly access, Vector3f& p)
{
    const TransformHierarchy& h = *access.hierarchy;
    RootFirstChain chain(h, access.index);
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const math::trsX& trs = h.localTRS[chain[i]];
        Vector3f v = RotateVectorByQuat(Conjugate(trs.q), p - trs.t);
        p = Vector3f(DivideUnlessTiny(v.x, trs.s.x), DivideUnlessTiny(v.y, trs.s.y), DivideUnlessTiny(v.z, trs.s.z));
    }
}

void InverseTransformVector(TransformAccessReadOnly access, Vector3f& vec)
{
    const TransformHierarchy& h = *access.hierarchy;
    RootFirstChain chain(h, access.index);
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const math::trsX& trs = h.localTRS[chain[i]];
        Vector3f v = RotateVectorByQuat(Conjugate(trs.q), vec);
        vec = Vector3f(DivideUnlessTiny(v.x, trs.s.x), DivideUnlessTiny(v.y, trs.s.y), DivideUnlessTiny(v.z, trs.s.z));
    }
}

// With flipOwnSigns false this reverses TransformDirection, which ignores the node's own scale;
// with true the node's negative axes mirror d as well.
void InverseTransformDirection(TransformAccessReadOnly access, Vector3f& d, bool flipOwnSigns)
{
    const TransformHierarchy& h = *access.hierarchy;
    RootFirstChain chain(h, access.index);
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const math::trsX& trs = h.localTRS[chain[i]];
        d = RotateVectorByQuat(Conjugate(trs.q), d);
        bool own = i + 1 == chain.size();
        if (own && !flipOwnSigns)
            continue;
        if (trs.s.x < 0.0f)
            d.x = -d.x;
        if (trs.s.y < 0.0f)
            d.y = -d.y;
        if (trs.s.z < 0.0f)
            d.z = -d.z;
    }
}

void InverseTransformRotation(const TransformAccessReadOnly& access, Quaternionf& q)
{
    const TransformHierarchy& h = *access.hierarchy;
    RootFirstChain chain(h, access.index);
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const math::trsX& trs = h.localTRS[chain[i]];
        // Inverts q = parent * mirror(local): the rotation comes off first, then the mirroring,
        // which is its own inverse.
        q = MirrorRotationByScale(trs.s, Conjugate(trs.q) * q);
    }
}

Quaternionf NormalizeLocalRotation(const Quaternionf& q)
{
    float sq = Dot(q, q);
    // A NaN fails this test and passes through the division, so it stays NaN.
    if (sq <= 1e-30f)
        return Quaternionf::identity();
    return q / std::sqrt(sq);
}

bool SetLocalT(TransformAccess access, const Vector3f& t)
{
    return TransformInternal::StoreLocalPosition(*access.hierarchy, access.index, t);
}

bool SetLocalR(TransformAccess access, const Quaternionf& q)
{
    Quaternionf n = NormalizeLocalRotation(q);
    math::trsX& trs = access.hierarchy->localTRS[access.index];
    // Compared after normalizing, so passing twice the stored rotation is no change, whereas its
    // negation is one although it turns things the same way.
    bool changed = Differs(trs.q, n);
    trs.q = n;
    if (changed)
        TransformInternal::MarkTransformHasChanged(*access.hierarchy, access.index);
    return changed;
}

bool SetLocalS(TransformAccess access, const Vector3f& s)
{
    math::trsX& trs = access.hierarchy->localTRS[access.index];
    bool changed = Differs(trs.s, s);
    trs.s = s;
    if (changed)
    {
        // Runs after the store, as it gets only the access and has to find the new scale in the
        // node.
        TransformInternal::OnScaleChangedCalculateTransformType(access);
        TransformInternal::MarkTransformHasChanged(*access.hierarchy, access.index);
    }
    return changed;
}

bool SetGlobalT(TransformAccess access, const Vector3f& p)
{
    Vector3f local = p;
    int32_t parent = access.hierarchy->parentIndex[access.index];
    // The root has no parent space, so its world value is stored directly as the local one.
    if (access.index != 0 && parent != -1)
        InverseTransformPosition(TransformAccessReadOnly(access.hierarchy, (uint32_t)parent), local);
    return SetLocalT(access, local);
}

bool SetGlobalR(TransformAccess access, const Quaternionf& q)
{
    Quaternionf local = q;
    int32_t parent = access.hierarchy->parentIndex[access.index];
    if (access.index != 0 && parent != -1)
        InverseTransformRotation(TransformAccessReadOnly(access.hierarchy, (uint32_t)parent), local);
    return SetLocalR(access, local);
}

// Stores position and rotation, then the scale that comes closest. The local matrix wanted is
// inverse(parent) * rotation * scaleMatrix; removing the local rotation leaves scale plus skew,
// and only the diagonal is kept. Under an unrotated parent of scale 2, a scaleMatrix of diag(4, 4,
// 4) gives a local scale of 2.
bool SetGlobalMatrixLossy(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                          const Matrix3x3f& scaleMatrix)
{
    TransformHierarchy& h = *access.hierarchy;
    int32_t parent = access.index != 0 ? h.parentIndex[access.index] : -1;
    bool changed = SetGlobalT(access, position);
    changed |= SetGlobalR(access, rotation);

    Matrix3x3f parentInverse = Matrix3x3f::identity;
    if (parent != -1)
        parentInverse = InvertMatrix3x3OrIdentity(CalculateGlobalRS(TransformAccessReadOnly(&h, (uint32_t)parent)));
    Matrix3x3f localRotation, worldRotation;
    // Reads back the rotation that SetGlobalR has just stored, so the scale must come after it.
    QuaternionToMatrix(h.localTRS[access.index].q, localRotation);
    QuaternionToMatrix(rotation, worldRotation);
    Matrix3x3f l = Mul(Mul(Mul(Transposed(localRotation), parentInverse), worldRotation), scaleMatrix);
    changed |= SetLocalS(access, Vector3f(l.Get(0, 0), l.Get(1, 1), l.Get(2, 2)));
    return changed;
}

// Turns the node about a world-space axis through its own position; angle is in radians. An axis
// without length leaves r as the identity, but the rotation is still stored anew.
bool RotateAround(TransformAccess access, const Vector3f& axis, float angle)
{
    Quaternionf r = Quaternionf::identity();
    float sq = SqrMagnitude(axis);
    if (sq > 1e-30f)
    {
        Vector3f n = axis / std::sqrt(sq);
        float s, c;
        math::sincos_fast(angle * 0.5f, s, c);
        r = Quaternionf(n.x * s, n.y * s, n.z * s, c);
    }
    // r stands on the left to act in world space. The small length error of the fast sine and
    // cosine disappears when SetLocalR normalizes.
    return SetGlobalR(access, r * CalculateGlobalRotation(TransformAccessReadOnly(access)));
}

float SnapNearIntegerValue(float x)
{
    float a = std::fabs(x);
    // Tiny values of either sign become +0, while a slightly larger -0.000005 snaps to -0 through
    // copysign below.
    if (a < 1.0f / 8388608.0f)
        return 0.0f;
    // From 2^24 on floats have no fraction, so there is nothing to snap; infinities leave here
    // too.
    if (a >= 16777216.0f)
        return x;
    float i = std::floor(a);
    float f = a - i;
    if (f < 0.00001f)
        a = i;
    else if (f > 0.99999f)
        a = i + 1.0f;
    // The work is done on the magnitude and the sign put back, so -2.999995 becomes -3 just as
    // 2.999995 becomes 3.
    return std::copysign(a, x);
}
