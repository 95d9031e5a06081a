/*
 * Merges the vertices and triangles of several mesh instances into one destination mesh.
 * CombineMeshes screens the instances, then runs a vertex pass and an index pass over the same
 * filtered list. Both passes skip instances by the same validity test and count vertices in the
 * same order, so the indices rebased in the second pass land on the vertices written by the first.
 * The vertex pass settles the union of channels and their dimensions before it resizes the
 * destination, and then fills one range of vertices per instance.
 */
#include "Runtime/Meshes/MeshCombiner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// An inclusive limit: a total equal to it is still combined, since 65,536 vertices need indices up
// to 65,535, the largest value a uint16_t holds.
const uint32_t kCombineMaxVertices = Mesh::kMaxVertexCount;

bool IsIdentityScaleOffset(const Vector4f& v)
{
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

bool HasChannel(const Mesh& mesh, int channel)
{
    return mesh.GetVertexData().HasChannel(channel);
}

int ChannelDimension(const Mesh& mesh, int channel)
{
    return mesh.GetVertexData().GetChannel(channel).dimension;
}

void CombineLog(const std::string& message, int mode, const Object* about)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, mode, about ? about->GetInstanceID() : 0);
}

// One channel of a source mesh as floats of the given dimension.
void ReadFloats(const Mesh& mesh, int channel, int dimension, std::vector<float>& out)
{
    // Callers read component k of vertex i at dimension * i + k, so the array is sized for tightly
    // packed values whatever the layout of the source.
    out.resize((size_t)mesh.GetVertexCount() * (size_t)dimension);
    if (!out.empty())
        mesh.ExtractChannelArray(channel, ChannelFormatDimension{kVertexFormatFloat32, (uint8_t)dimension}, out.data());
}

// Fills one instance's range of normals, starting at the iterator's first element. The matrix is
// prepared once for its kind of scale, so the loop needs to normalize only under non-uniform
// scale.
void CombineNormals(const CombineInstance& instance, const Mesh& source, bool useTransforms, uint32_t count,
                    StrideIterator<Vector3f> out)
{
    if (!HasChannel(source, kShaderChannelNormal))
    {
        // The destination has normals because some instance does, so this range needs a value too.
        // The default points up and is not turned by the instance's matrix.
        for (uint32_t i = 0; i < count; ++i)
            out[i] = Vector3f(0, 1, 0);
        return;
    }
    std::vector<float> normals;
    ReadFloats(source, kShaderChannelNormal, 3, normals);
    Matrix3x3f m(instance.transform);
    const TransformType type = useTransforms ? ComputeTransformType(instance.transform, Vector3f::epsilon) : kNoScaleTransform;
    const bool nonUniform = (type & kNonUniformScaleTransform) != 0;
    // Under non-uniform scale the plain matrix would tilt normals off their surface. With scale
    // (2, 1, 1), normal (1, 1, 0) and surface direction (1, -1, 0), the direction becomes (2, -1,
    // 0). The inverse transpose gives the normal (0.5, 1, 0), still perpendicular, where the plain
    // matrix gives (2, 1, 0). Uniform scale only changes length, so dividing it out of the matrix
    // is enough.
    if (nonUniform)
        m.InvertTranspose();
    else if (type & kUniformScaleTransform)
        m *= 1.0f / ComputeUniformScale(instance.transform);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector3f n(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        if (!useTransforms)
            out[i] = n;
        else if (nonUniform)
            out[i] = NormalizeSafe(m.MultiplyVector3(n), Vector3f(0, 0, 0));
        else
            out[i] = m.MultiplyVector3(n);
    }
}

// Tangents lie in the surface and move with it, so they take the matrix itself where
// CombineNormals takes the inverse transpose.
void CombineTangents(const CombineInstance& instance, const Mesh& source, bool useTransforms, uint32_t count,
                     StrideIterator<Vector4f> out)
{
    if (!HasChannel(source, kShaderChannelTangent))
    {
        // A fixed default for instances without tangents, written as it stands and not
        // transformed.
        for (uint32_t i = 0; i < count; ++i)
            out[i] = Vector4f(1, 0, 0, 1);
        return;
    }
    std::vector<float> tangents;
    ReadFloats(source, kShaderChannelTangent, 4, tangents);
    Matrix3x3f m(instance.transform);
    const TransformType type = useTransforms ? ComputeTransformType(instance.transform, Vector3f::epsilon) : kNoScaleTransform;
    // Dividing out a uniform scale here keeps the length of every tangent, which saves a
    // normalization per vertex.
    if (type & kUniformScaleTransform)
        m *= 1.0f / ComputeUniformScale(instance.transform);
    const bool nonUniform = (type & kNonUniformScaleTransform) != 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* t = &tangents[4 * i];
        if (!useTransforms)
        {
            out[i] = Vector4f(t[0], t[1], t[2], t[3]);
            continue;
        }
        // Non-uniform scale stretches each direction by a different amount, so the length has to
        // be restored per vertex. A tangent of zero length stays zero through the fallback
        // argument.
        Vector3f xyz = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
        if (nonUniform)
            xyz = NormalizeSafe(xyz, Vector3f(0, 0, 0));
        // The w component is the handedness sign of the bitangent, not part of the direction, so
        // it bypasses the matrix.
        out[i] = Vector4f(xyz, t[3]);
    }
}

// Writes `dimension` floats per vertex straight into the destination's memory, so the channel
// there must be stored as 32-bit floats of at least that dimension. The steps are: pick a source
// set, copy or zero the values, then bake in the scale and offset that belong to the channel.
void CombineTexCoords(const CombineInstance& instance, const Mesh& source, int channel, int dimension, uint32_t count,
                      uint8_t* out, int stride)
{
    // A missing set is replaced by the nearest lower one. For channel 3 of a mesh that has only
    // sets 0 and 1, the loop tests 3 and 2 and stops at 1.
    int fallback = kShaderChannelTexCoord0;
    for (int c = channel; c >= kShaderChannelTexCoord0; --c)
        if (HasChannel(source, c))
        {
            fallback = c;
            break;
        }
    // True only when the search found nothing, because the fallback then still names set 0, which
    // the loop has already found absent.
    if (!HasChannel(source, fallback))
    {
        for (uint32_t i = 0; i < count; ++i)
            memset(out + (size_t)i * stride, 0, sizeof(float) * (size_t)dimension);
    }
    else if (source.GetVertexData().GetChannel(fallback).format == kVertexFormatFloat32)
    {
        const int sourceDimension = ChannelDimension(source, fallback);
        std::vector<float> values;
        ReadFloats(source, fallback, sourceDimension, values);
        // Components the source lacks become zero: a two-component source in a four-component
        // channel gives (u, v, 0, 0).
        const int copied = std::min(sourceDimension, dimension);
        for (uint32_t i = 0; i < count; ++i)
        {
            float* v = reinterpret_cast<float*>(out + (size_t)i * stride);
            for (int k = 0; k < dimension; ++k)
                v[k] = k < copied ? values[(size_t)i * sourceDimension + k] : 0.0f;
        }
    }
    // Other stored formats are not copied: those vertices keep what the resize left.
    const Vector4f scaleOffset = channel == kShaderChannelTexCoord1   ? instance.lightmapScaleOffset
                                 : channel == kShaderChannelTexCoord2 ? instance.realtimeLightmapScaleOffset
                                                                      : Vector4f(1, 1, 0, 0);
    // Two components are written below, so a one-component channel is left alone. With scale 0.25,
    // 0.25 and offset 0.5, 0, the coordinate (0.5, 0.5) becomes (0.625, 0.125).
    if (dimension > 1 && !IsIdentityScaleOffset(scaleOffset))
        for (uint32_t i = 0; i < count; ++i)
        {
            float* v = reinterpret_cast<float*>(out + (size_t)i * stride);
            v[0] = v[0] * scaleOffset.x + scaleOffset.z;
            v[1] = v[1] * scaleOffset.y + scaleOffset.w;
        }
}

// Triangle-list size of one instance's sub-mesh, whichever of its stored and converted counts is larger.
uint32_t TriangleListSize(const CombineInstance& instance)
{
    const SubMesh& s = instance.mesh->GetSubMesh((size_t)instance.subMeshIndex);
    uint32_t converted = s.indexCount;
    // A strip of 5 indices holds 3 triangles, hence 9 list indices. One of 2 or fewer holds none,
    // and the test keeps the unsigned subtraction from wrapping. Two quads, 8 indices, become 4
    // triangles with 12 indices.
    if (s.topology == kPrimitiveTriangleStrip)
        converted = s.indexCount > 2 ? 3 * (s.indexCount - 2) : 0;
    else if (s.topology == kPrimitiveQuads)
        converted = s.indexCount / 4 * 6;
    // The result sizes a buffer that ExtractMeshIndices fills without a bounds check, so it has to
    // be an upper bound.
    return std::max(std::max(s.indexCount, s.convertedIndexCount), converted);
}
} // namespace

// Both combining passes use this one test to decide which instances take part. If they disagreed
// on a single instance, the index offsets of all later ones would miss their vertices.
bool IsValidCombineInstance(const CombineInstance& instance)
{
    const Mesh* mesh = instance.mesh;
    if (mesh == nullptr || mesh->GetVertexData().GetDataPtr() == nullptr)
        return false;
    if (instance.subMeshIndex < 0 || (size_t)instance.subMeshIndex >= mesh->GetSubMeshCount())
        return false;
    // One vertex count drives the copy loops whichever of the two meshes a channel comes from, so
    // the counts must be equal.
    return instance.additionalVertexStreams == nullptr ||
           instance.additionalVertexStreams->GetVertexCount() == mesh->GetVertexCount();
}

// The returned pointer and `valid` are independent: an invalid instance still yields its mesh,
// which may be null. Channel -1 names no channel and gives the plain mesh. The vertex pass checks
// validity beforehand and ignores the flag.
const Mesh* SelectCombineChannelSource(const CombineInstance& instance, int channel, bool& valid)
{
    valid = IsValidCombineInstance(instance);
    if (instance.additionalVertexStreams && channel != -1 && HasChannel(*instance.additionalVertexStreams, channel))
        return instance.additionalVertexStreams;
    return instance.mesh;
}

// Goes over the instances once to measure, again for skin data if there is any, and a last time to
// write the channels. Each pass must skip the same instances, or the running vertex position would
// drift.
void CombineMeshVerticesForStaticBatching(const CombineInstances& instances, const char* name, Mesh& destination,
                                          bool useTransforms)
{
    const std::string meshName = name ? name : ""; // name may be the destination's own
    uint32_t total = 0;
    // Positions are always present, even when no instance is valid.
    uint32_t channels = 1u << kShaderChannelVertex;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    bool hasSkin = false;
    uint32_t bindPoseTotal = 0;
    bool valid;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidCombineInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        total += mesh.GetVertexCount();
        uint32_t mask = mesh.GetAvailableChannels();
        if (instance.additionalVertexStreams)
            mask |= instance.additionalVertexStreams->GetAvailableChannels();
        const Mesh& uv0Source = *SelectCombineChannelSource(instance, kShaderChannelTexCoord0, valid);
        const int uv0Dimension = ChannelDimension(uv0Source, kShaderChannelTexCoord0);
        uint32_t takenFromUV0 = 0;
        const uint32_t uv0 = 1u << kShaderChannelTexCoord0, uv1 = 1u << kShaderChannelTexCoord1, uv2 = 1u << kShaderChannelTexCoord2;
        // A lightmap scale and offset need a coordinate set to be baked into. When the instance
        // has set 0 but not the lightmap set, the set is requested here and CombineTexCoords later
        // fills it from a lower set. The same goes for the realtime lightmap and set 2.
        if ((mask & uv0) && !(mask & uv1) && !IsIdentityScaleOffset(instance.lightmapScaleOffset))
        {
            mask |= uv1;
            takenFromUV0 |= uv1;
        }
        if ((mask & uv0) && !(mask & uv2) && !IsIdentityScaleOffset(instance.realtimeLightmapScaleOffset))
        {
            mask |= uv2;
            takenFromUV0 |= uv2;
        }
        channels |= mask;
        for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        {
            // A set that will be filled from set 0 has no dimension of its own in the source, so
            // it takes that of set 0.
            const int dimension = (takenFromUV0 & (1u << c)) ? uv0Dimension
                                                               : ChannelDimension(*SelectCombineChannelSource(instance, c, valid), c);
            // The widest instance decides: dimensions 2 and 4 give 4, and the narrower one is
            // padded with zeros.
            layout.channels[c].dimension = (uint8_t)std::max<int>(layout.channels[c].dimension, dimension);
        }
        // Weights without bind poses, or the reverse, do not make the result skinned.
        if (!mesh.GetBoneWeights().empty() && !mesh.GetBindposes().empty())
            hasSkin = true;
        bindPoseTotal += (uint32_t)mesh.GetBindposes().size();
    }
    // A missing set is filled from a lower one, so no set may be narrower than the one before it,
    // or components would be cut off. Going upwards carries the width along: 4, 2, 2, 2 becomes 4,
    // 4, 4, 4.
    for (int c = kShaderChannelTexCoord1; c <= kShaderChannelTexCoord3; ++c)
        layout.channels[c].dimension = std::max(layout.channels[c].dimension, layout.channels[c - 1].dimension);

    // The destination's old content goes here, while the sources are still to be read, so no
    // instance may use the destination as its mesh or as its additional streams.
    destination.Clear(true);
    destination.ResizeVertices(total, channels, channels, layout, VertexLayouts::kVertexStreamsDefault);
    destination.SetName(meshName.c_str());
    // Colours are written below in plain order, so the flag has to be off until the conversion at
    // the end.
    destination.ClearStateFlags(Mesh::kVertexColorsSwizzled);

    if (hasSkin)
    {
        // Bone indices move by the bind poses of the instances before.
        dynamic_array<BoneInfluence> skin(kMemTempAlloc);
        // Vertices of instances without weights keep this default influence.
        skin.resize_initialized(total, BoneInfluence());
        dynamic_array<Matrix4x4f> bindPoses(kMemTempAlloc);
        dynamic_array<uint32_t> hashes(kMemTempAlloc);
        uint32_t v = 0;
        for (const CombineInstance& instance : instances)
        {
            if (!IsValidCombineInstance(instance))
                continue;
            const Mesh& mesh = *instance.mesh;
            const uint32_t count = mesh.GetVertexCount();
            // After a mesh with 3 bind poses the base is 3, so bone index 1 of the next mesh
            // becomes 4.
            const uint32_t base = (uint32_t)bindPoses.size();
            const dynamic_array<BoneInfluence>& weights = mesh.GetBoneWeights();
            for (uint32_t i = 0; i < count && i < weights.size(); ++i)
            {
                BoneInfluence b = weights[i];
                for (int k = 0; k < 4; ++k)
                    b.boneIndex[k] += (int32_t)base;
                skin[v + i] = b;
            }
            const dynamic_array<Matrix4x4f>& poses = mesh.GetBindposes();
            bindPoses.insert(bindPoses.end(), poses.begin(), poses.end());
            const dynamic_array<uint32_t>& names = mesh.GetBoneNameHashes();
            // Hashes must stay parallel to the bind poses. A mesh whose counts differ contributes
            // one zero for each pose.
            for (size_t k = 0; k < poses.size(); ++k)
                hashes.push_back(names.size() == poses.size() ? names[k] : 0u);
            // Advances for unskinned instances too, so that later weights still meet their own
            // vertices.
            v += count;
        }
        destination.SetBindposes(bindPoses.data(), bindPoses.size());
        destination.SetBoneNameHashes(hashes.data(), hashes.size());
        destination.SetBoneWeights(skin.data(), skin.size());
        // The first instance supplies the root bone if it has a mesh. Only a null mesh there sends
        // the search on to the first valid instance.
        const CombineInstance* root = instances.empty() ? nullptr : &instances[0];
        if (root && root->mesh == nullptr)
        {
            root = nullptr;
            for (const CombineInstance& instance : instances)
                if (IsValidCombineInstance(instance))
                {
                    root = &instance;
                    break;
                }
        }
        if (root && root->mesh)
            destination.SetRootBoneNameHash(root->mesh->GetRootBoneNameHash());
    }

    // Taken after the resize, so the iterators made from it point into the new storage.
    const VertexData& out = destination.GetVertexData();
    std::vector<float> positions;
    uint32_t v = 0;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidCombineInstance(instance))
            continue;
        const uint32_t count = instance.mesh->GetVertexCount();
        const Mesh& positionSource = *SelectCombineChannelSource(instance, kShaderChannelVertex, valid);
        ReadFloats(positionSource, kShaderChannelVertex, 3, positions);
        StrideIterator<Vector3f> p = out.MakeStrideIterator<Vector3f>(kShaderChannelVertex, v);
        if (useTransforms)
            TransformPoints3x4(instance.transform, reinterpret_cast<const Vector3f*>(positions.data()), sizeof(Vector3f), p.ptr,
                               (size_t)p.stride, count);
        else
            for (uint32_t i = 0; i < count; ++i)
                p[i] = Vector3f(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        // The test is against the union of channels, not this instance's own, so an instance
        // lacking the channel still gets its range filled with defaults.
        if (channels & (1u << kShaderChannelNormal))
            CombineNormals(instance, *SelectCombineChannelSource(instance, kShaderChannelNormal, valid), useTransforms, count,
                           out.MakeStrideIterator<Vector3f>(kShaderChannelNormal, v));
        if (channels & (1u << kShaderChannelTangent))
            CombineTangents(instance, *SelectCombineChannelSource(instance, kShaderChannelTangent, valid), useTransforms, count,
                            out.MakeStrideIterator<Vector4f>(kShaderChannelTangent, v));
        for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        {
            if (!(channels & (1u << c)))
                continue;
            StrideIterator<uint8_t> t = out.MakeStrideIterator<uint8_t>(c, v);
            CombineTexCoords(instance, *SelectCombineChannelSource(instance, c, valid), c, layout.channels[c].dimension, count, t.ptr,
                             t.stride);
        }
        if (channels & (1u << kShaderChannelColor))
        {
            const Mesh& colourSource = *SelectCombineChannelSource(instance, kShaderChannelColor, valid);
            StrideIterator<ColorRGBA32> colours = out.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor, v);
            // White leaves the look unchanged in shaders that multiply by the vertex colour.
            if (!HasChannel(colourSource, kShaderChannelColor))
                for (uint32_t i = 0; i < count; ++i)
                    colours[i] = ColorRGBA32(255, 255, 255, 255);
            else
            {
                // Extraction writes a contiguous array while the destination channel may be
                // interleaved, so the colours pass through a temporary.
                dynamic_array<ColorRGBA32> plain(kMemTempAlloc);
                plain.resize_uninitialized(count);
                colourSource.ExtractColorArray(plain.data());
                for (uint32_t i = 0; i < count; ++i)
                    colours[i] = plain[i];
            }
        }
        v += count;
    }
    // Runs once, after the last instance, because the loop above writes each range in unconverted
    // order.
    if (channels & (1u << kShaderChannelColor))
        destination.SwizzleVertexColorsIfNeeded(true);
    destination.SetChannelsDirty(channels, false);
}

uint32_t ExtractMeshIndices(std::vector<uint32_t>& scratch, const CombineInstance& instance, bool useVertexOffset,
                            uint32_t& vertexBase, uint16_t* out)
{
    scratch.clear();
    const Mesh& mesh = *instance.mesh;
    // This exit leaves scratch empty and vertexBase where it was.
    if (instance.subMeshIndex < 0 || (size_t)instance.subMeshIndex >= mesh.GetSubMeshCount())
        return 0;
    // The offset is read before vertexBase advances. For meshes of 24 and 10 vertices the offsets
    // are 0 and 24, so index 5 of the second becomes 29.
    const uint32_t offset = useVertexOffset ? (uint32_t)instance.vertexOffset : vertexBase;
    // The vertex pass copies a mesh's whole vertex array even if only one sub-mesh is drawn from
    // it, so the full count is added.
    vertexBase += mesh.GetVertexCount();
    mesh.GetTriangles(scratch, (uint32_t)instance.subMeshIndex);
    // The matrix is stored by columns: elements 0 to 2, 4 to 6 and 8 to 10 are the three axes, and
    // the translation plays no part in the determinant.
    const float* m = instance.transform.m_Data;
    // Column 2 dotted with column 0 cross column 1.
    const float det = m[8] * (m[1] * m[6] - m[2] * m[5]) + m[9] * (m[2] * m[4] - m[0] * m[6]) + m[10] * (m[0] * m[5] - m[1] * m[4]);
    const size_t n = scratch.size();
    // A scale of (-1, 1, 1) gives determinant -1. Reading the list backwards turns 0 1 2 3 4 5
    // into 5 4 3 2 1 0, which flips the winding of each triangle and also the order of the
    // triangles. A determinant of zero keeps the stored order.
    if (det >= 0.0f)
        for (size_t i = 0; i < n; ++i)
            out[i] = (uint16_t)(scratch[i] + offset);
    else // a mirroring matrix: reversed order keeps the front faces
        for (size_t i = 0; i < n; ++i)
            out[i] = (uint16_t)(scratch[n - 1 - i] + offset);
    return (uint32_t)n;
}

void CombineMeshIndicesForStaticBatching(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes,
                                         bool useVertexOffsets)
{
    // Merged instances are written one after another, so their sizes add up; otherwise the buffer
    // is reused and the largest suffices. Sizes 36 and 60 need 96 or 60.
    uint32_t capacity = 0;
    for (const CombineInstance& instance : instances)
        if (IsValidCombineInstance(instance))
            capacity = mergeSubMeshes ? capacity + TriangleListSize(instance) : std::max(capacity, TriangleListSize(instance));
    dynamic_array<uint16_t> buffer(kMemTempAlloc);
    // The extra element keeps the buffer non-empty when no instance is valid.
    buffer.resize_uninitialized((size_t)capacity + 1);
    std::vector<uint32_t> scratch;
    scratch.reserve((size_t)capacity + 1);
    uint32_t vertexBase = 0;
    // Sub-meshes of invalid instances stay empty, so nothing of the old ones may remain.
    destination.SetSubMeshCount(0, false);
    if (mergeSubMeshes)
    {
        destination.SetSubMeshCount(1, false);
        uint32_t written = 0;
        for (const CombineInstance& instance : instances)
            if (IsValidCombineInstance(instance))
                written += ExtractMeshIndices(scratch, instance, useVertexOffsets, vertexBase, buffer.data() + written);
        destination.SetIndicesComplex(buffer.data(), written, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        return;
    }
    // Sub-mesh i belongs to instance i, including skipped ones, so callers can keep using their
    // instance numbers. An empty list still gives one sub-mesh.
    destination.SetSubMeshCount(std::max<size_t>(instances.size(), 1), false);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        if (!IsValidCombineInstance(instances[i]))
            continue;
        // Each extraction starts again at the front of the buffer, so its indices are handed over
        // before the next one overwrites them.
        const uint32_t written = ExtractMeshIndices(scratch, instances[i], useVertexOffsets, vertexBase, buffer.data());
        destination.SetIndicesComplex(buffer.data(), written, (uint32_t)i, kPrimitiveTriangles, Mesh::kIndices16Bit);
    }
}

// All checks come before the first write to the destination, so each early return leaves it
// untouched.
void CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useMatrices)
{
    if (!destination.CanAccessFromScript())
    {
        CombineLog(Format("Cannot combine into mesh that does not allow access: %s", destination.GetName()), kLogModeError,
                   &destination);
        return;
    }
    // Without merging, sub-meshes are numbered by this list and not by the input: if the second of
    // three instances is left out, the third becomes sub-mesh 1.
    CombineInstances filtered;
    filtered.reserve(instances.size());
    // 64 bits wide, so that a long list of large meshes cannot wrap round to a total below the
    // limit.
    uint64_t vertexTotal = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const CombineInstance& instance = instances[i];
        Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
        {
            CombineLog(Format("Combine mesh instance %zu is null.", i), kLogModeWarning, nullptr);
            continue;
        }
        // Ends the whole call instead of skipping the instance, because the vertex pass clears the
        // destination before it reads any source.
        if (mesh == &destination)
        {
            CombineLog(Format("Cannot combine into a mesh that is also in the CombineInstances input: %s", destination.GetName()),
                       kLogModeError, &destination);
            return;
        }
        // Part of IsValidCombineInstance as well, but tested here first to give its own message.
        // What is left for the later check is missing vertex data or additional streams of another
        // vertex count.
        if (instance.subMeshIndex < 0 || (size_t)instance.subMeshIndex >= mesh->GetSubMeshCount())
        {
            CombineLog(Format("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex, mesh->GetName()), kLogModeWarning,
                       mesh);
            continue;
        }
        if (!mesh->CanAccessFromScript())
        {
            CombineLog(Format("Cannot combine mesh that does not allow access: %s", mesh->GetName()), kLogModeWarning, mesh);
            continue;
        }
        // Empty meshes are passed over without a message.
        if (mesh->GetVertexCount() == 0)
            continue;
        if (!IsValidCombineInstance(instance))
        {
            CombineLog(Format("Cannot combine mesh: %s", mesh->GetName()), kLogModeWarning, mesh);
            continue;
        }
        // Counts the whole mesh per instance: two sub-meshes of one 1,000-vertex mesh add 2,000,
        // because the vertices are copied twice.
        vertexTotal += mesh->GetVertexCount();
        filtered.push_back(instance);
    }
    // Indices are 16-bit: beyond 65,536 vertices they would wrap to wrong triangles.
    if (vertexTotal > kCombineMaxVertices)
    {
        CombineLog(Format("Cannot combine meshes into %s: the result would have %u vertices; a mesh may not have more than %u vertices.",
                          destination.GetName(), (unsigned)vertexTotal, (unsigned)kCombineMaxVertices),
                   kLogModeError, &destination);
        return;
    }
    // The vertex pass has to come first, since it clears the destination. The final false below
    // makes the index pass use its running vertex count and ignore each instance's vertexOffset.
    CombineMeshVerticesForStaticBatching(filtered, destination.GetName(), destination, useMatrices);
    CombineMeshIndicesForStaticBatching(filtered, destination, mergeSubMeshes, false);
    destination.RecalculateBounds();
    destination.UpdateVertexFormat();
}
