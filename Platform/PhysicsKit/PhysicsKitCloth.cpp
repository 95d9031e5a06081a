// The kit's cloth. A fabric sorts a mesh's links into phases and finds each particle's tether; a
// cloth is a btSoftBody of the fabric's particles and links (one Bullet material per phase, so the
// phases' stiffness is Bullet's linear stiffness), stepped at the solver frequency by its scene.
// After Bullet's prediction and link solve each substep projects the particles onto what Bullet
// has no notion of: tethers, the collision spheres and capsules (virtual particles too), the
// separation and then the motion constraints, which hold last. Particles live in the frame of the
// cloth's pose; a target pose moves that frame over the step and the particles feel the motion by
// the inertia scale.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAccess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <vector>

#include <BulletSoftBody/btSoftBody.h>
#include <btBulletDynamicsCommon.h>

namespace physx
{
namespace
{
// setCollisionSpheres refuses a longer list, and its message spells the number out, so the two
// change together. The same goes for the capsules in addCollisionCapsule.
const PxU32 kClothMaxSpheres = 32;
const PxU32 kClothMaxCapsules = 32;
// Steps of a frame are bounded: a long frame is simulated coarser, never for ever.
const int kClothMaxSubsteps = 64;
// Seconds, summed over steps, for which the fastest particle must stay under the sleep velocity
// before the cloth falls asleep.
const float kClothSleepDelay = 0.4f;
// A swept contact is looked for at points no further apart than half the smallest collider's
// radius, at most this many a substep: faster motion than that is caught coarser.
const int kClothMaxSweepSamples = 32;

bool ClothFinite(float f)
{
    return std::isfinite(f);
}

btVector3 ClothB(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
PxVec3 ClothP(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}

// Blends two rotations linearly and normalises the result, which is cheaper than a slerp and close
// to it for the small turns between substeps.
PxQuat ClothNlerp(const PxQuat& a, PxQuat b, float t)
{
    // q and -q are the same rotation. With a negative dot product the blend would go the long way
    // round, so b is negated first.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0)
        b = PxQuat(-b.x, -b.y, -b.z, -b.w);
    PxQuat q(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Opposite inputs were flipped above, so a zero length can come only from degenerate
    // quaternions; the test keeps the division from producing NaN.
    return n > 0 ? PxQuat(q.x / n, q.y / n, q.z / n, q.w / n) : PxQuat();
}

void ClothRefuse(const char* message)
{
    kit::ReportError(eINVALID_PARAMETER, message);
}

bool ClothValidPose(const PxTransform& pose)
{
    return pose.isFinite() && pose.q.isSane();
}
} // namespace

// ---- fabric ------------------------------------------------------------------------------------

struct PxClothFabric::Impl
{
    // Links of one kind. Link i joins particles indices[2 * i] and indices[2 * i + 1] and has
    // length rest[i], so indices is twice as long as rest.
    struct Phase
    {
        PxClothFabricPhaseType::Enum type;
        std::vector<PxU32> indices; // pairs
        std::vector<float> rest;
    };
    PxU32 particles = 0;
    std::vector<Phase> phases;
    // Empty without fixed particles.
    std::vector<PxU32> anchors;
    // Runs parallel to anchors, with one entry per particle. A particle that is its own anchor has
    // no tether, and its length is 0.
    std::vector<float> lengths;
};

namespace
{
// Reads one index of a strided record, widened to 32 bits. For 16-bit indices with stride 6,
// record 2 and corner 1 start at byte 2 * 6 + 2 * 1 = 14. The caller checks the record count and
// the stride beforehand.
bool ClothReadIndex(const PxBoundedData& data, bool sixteen, PxU32 record, PxU32 corner, PxU32& out)
{
    const size_t size = sixteen ? 2 : 4;
    // The caller's stride may leave the index unaligned, so it is copied out with memcpy instead
    // of read through a cast pointer.
    const uint8_t* p = static_cast<const uint8_t*>(data.data) + size_t(record) * data.stride + size * corner;
    if (sixteen)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        out = v;
    }
    else
        std::memcpy(&out, p, 4);
    return true;
}
} // namespace

// Checks the whole description first, then builds the link phases from the mesh edges and the
// tethers from the zero inverse masses. All refusals come before the fabric's data is allocated,
// so the early returns have nothing to free.
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool useGeodesicTether)
{
    const PxU32 n = desc.points.count;
    if (n == 0 || desc.points.data == nullptr || desc.points.stride < sizeof(PxVec3) || !gravityDir.isFinite())
    {
        ClothRefuse("PxClothFabricCreate: the description has no particles");
        return nullptr;
    }
    std::vector<PxVec3> points(n);
    // Stays at 1 for all particles when the description gives no usable inverse masses. No
    // particle is then fixed, and the fabric gets no tethers.
    std::vector<float> weights(n, 1.0f);
    for (PxU32 i = 0; i < n; ++i)
    {
        std::memcpy(&points[i], static_cast<const uint8_t*>(desc.points.data) + size_t(i) * desc.points.stride, sizeof(PxVec3));
        if (!points[i].isFinite())
        {
            ClothRefuse("PxClothFabricCreate: a point is not finite");
            return nullptr;
        }
    }
    // The masses count only when there is one for each point and the stride holds a float;
    // otherwise the defaults above stand.
    if (desc.invMasses.data != nullptr && desc.invMasses.count == n && desc.invMasses.stride >= sizeof(float))
        for (PxU32 i = 0; i < n; ++i)
        {
            std::memcpy(&weights[i], static_cast<const uint8_t*>(desc.invMasses.data) + size_t(i) * desc.invMasses.stride, sizeof(float));
            if (!ClothFinite(weights[i]) || weights[i] < 0)
            {
                ClothRefuse("PxClothFabricCreate: an inverse mass is negative or not finite");
                return nullptr;
            }
        }
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const PxU32 indexSize = sixteen ? 2 : 4;
    std::vector<std::array<PxU32, 3> > triangles;
    struct Source
    {
        const PxBoundedData* data;
        PxU32 corners;
    };
    // Triangles and quads go through the same loop and may both be present; an empty table is
    // skipped.
    const Source sources[] = {{&desc.triangles, 3}, {&desc.quads, 4}};
    for (const Source& source : sources)
    {
        const PxBoundedData& d = *source.data;
        if (d.count == 0)
            continue;
        // A record must hold all its corners: 16-bit quads need a stride of at least 2 * 4 = 8
        // bytes, 32-bit triangles 4 * 3 = 12.
        if (d.data == nullptr || d.stride < indexSize * source.corners)
        {
            ClothRefuse("PxClothFabricCreate: the index records are too short");
            return nullptr;
        }
        for (PxU32 r = 0; r < d.count; ++r)
        {
            PxU32 v[4] = {0, 0, 0, 0};
            for (PxU32 c = 0; c < source.corners; ++c)
            {
                ClothReadIndex(d, sixteen, r, c, v[c]);
                // Later code indexes points and neighbours with these values unchecked, so an
                // index past the particles has to stop here.
                if (v[c] >= n)
                {
                    ClothRefuse("PxClothFabricCreate: an index lies past the particles");
                    return nullptr;
                }
            }
            // A quad is cut along the diagonal from its first to its third corner. Quad 0, 1, 2, 3
            // gives triangles 0, 1, 2 and 0, 2, 3: the diagonal 0-2 becomes an ordinary edge link,
            // and 1-3, the far corners across it, a bending link.
            triangles.push_back({v[0], v[1], v[2]});
            if (source.corners == 4)
                triangles.push_back({v[0], v[2], v[3]});
        }
    }

    // Edges and the triangles' far corners across each edge.
    std::map<std::pair<PxU32, PxU32>, std::vector<PxU32> > edges;
    for (const std::array<PxU32, 3>& t : triangles)
        for (int e = 0; e < 3; ++e)
        {
            const PxU32 a = t[e], b = t[(e + 1) % 3], c = t[(e + 2) % 3];
            // A triangle that names a particle twice has an edge of no extent, which would link
            // the particle to itself.
            if (a == b)
                continue;
            // The smaller index goes first, so both triangles at an edge find the same entry
            // whatever their winding, and the edge yields one link.
            edges[std::make_pair(std::min(a, b), std::max(a, b))].push_back(c);
        }
    PxVec3 g = gravityDir;
    const float gl = kit::Length(g);
    g = gl > 0 ? g * (1.0f / gl) : PxVec3();
    PxClothFabric::Impl* impl = new PxClothFabric::Impl();
    impl->particles = n;
    PxClothFabric::Impl::Phase vertical{PxClothFabricPhaseType::eVERTICAL, {}, {}}, horizontal{PxClothFabricPhaseType::eHORIZONTAL, {}, {}},
        bending{PxClothFabricPhaseType::eBENDING, {}, {}};
    std::vector<std::vector<std::pair<PxU32, float> > > neighbours(n);
    std::map<std::pair<PxU32, PxU32>, bool> bendPairs;
    for (const auto& e : edges)
    {
        const PxU32 a = e.first.first, b = e.first.second;
        const PxVec3 d = points[b] - points[a];
        const float len = kit::Length(d);
        // 0.7071 is the cosine of 45 degrees: an edge within 45 degrees of the gravity axis, up or
        // down, is vertical. With gravity (0, -1, 0) the edge (0.5, -1, 0) gives 1 > 0.7071 *
        // 1.118 = 0.79, so it is vertical. Edges of no length count as horizontal.
        const bool alongGravity = len > 0 && std::fabs(kit::Dot(d, g)) > 0.7071f * len;
        PxClothFabric::Impl::Phase& phase = alongGravity ? vertical : horizontal;
        phase.indices.push_back(a);
        phase.indices.push_back(b);
        phase.rest.push_back(len);
        // Only mesh edges are recorded as neighbours, not bending links, so geodesic tethers are
        // measured along the cloth's surface.
        neighbours[a].push_back(std::make_pair(b, len));
        neighbours[b].push_back(std::make_pair(a, len));
        // Each pair of far corners across the edge gets a bending link. A border edge has one far
        // corner and gives none; an edge shared by three triangles gives up to three.
        for (size_t i = 0; i < e.second.size(); ++i)
            for (size_t j = i + 1; j < e.second.size(); ++j)
            {
                const PxU32 c = std::min(e.second[i], e.second[j]), f = std::max(e.second[i], e.second[j]);
                // Skips a corner paired with itself, a pair that is already a mesh edge and a pair
                // already linked across another edge; a second link would make the pair stiffer.
                // The emplace must come last, as it also records the pair.
                if (c == f || edges.count(std::make_pair(c, f)) != 0 || !bendPairs.emplace(std::make_pair(c, f), true).second)
                    continue;
                bending.indices.push_back(c);
                bending.indices.push_back(f);
                bending.rest.push_back(kit::Length(points[f] - points[c]));
            }
    }
    // The three phases are stored even when they have no links, so a caller may find a phase of 0
    // links.
    impl->phases.push_back(vertical);
    impl->phases.push_back(horizontal);
    impl->phases.push_back(bending);

    // Tethers: each free particle to its nearest fixed one.
    std::vector<PxU32> fixed;
    // Fixed means an inverse mass of exactly 0 in the description. The weights handed to
    // createCloth are separate and do not alter the tethers.
    for (PxU32 i = 0; i < n; ++i)
        if (weights[i] == 0)
            fixed.push_back(i);
    if (!fixed.empty())
    {
        impl->anchors.resize(n);
        impl->lengths.assign(n, 0.0f);
        // Starts each particle as its own anchor, which project reads as no tether; a particle
        // that the search below does not reach keeps this.
        for (PxU32 i = 0; i < n; ++i)
            impl->anchors[i] = i;
        // Dijkstra's search from all fixed particles at once: each starts at distance 0, and the
        // nearest one along the links claims each particle it reaches. The length is then the path
        // over the cloth, not the straight line, so a folded cloth can still unfold.
        if (useGeodesicTether)
        {
            std::vector<float> best(n, -1.0f);
            typedef std::pair<float, PxU32> Item;
            std::priority_queue<Item, std::vector<Item>, std::greater<Item> > open;
            for (PxU32 f : fixed)
            {
                best[f] = 0;
                open.push(Item(0.0f, f));
            }
            while (!open.empty())
            {
                const Item item = open.top();
                open.pop();
                // The queue has no way to lower an entry, so shorter paths are pushed as new ones.
                // An entry longer than the best known distance is out of date and is dropped.
                if (item.first > best[item.second])
                    continue;
                for (const std::pair<PxU32, float>& next : neighbours[item.second])
                {
                    const float d = item.first + next.second;
                    if (best[next.first] < 0 || d < best[next.first])
                    {
                        best[next.first] = d;
                        // The anchor is handed down the path from the fixed particle where it
                        // began.
                        impl->anchors[next.first] = impl->anchors[item.second];
                        open.push(Item(d, next.first));
                    }
                }
            }
            // Particles with no path to a fixed one still hold -1; they get length 0 and remain
            // their own anchors.
            for (PxU32 i = 0; i < n; ++i)
                impl->lengths[i] = best[i] > 0 ? best[i] : 0.0f;
        }
        else
            for (PxU32 i = 0; i < n; ++i)
            {
                // The straight-line variant compares each particle with each fixed one, so its
                // cost grows with the product of the two counts. A fixed particle finds distance
                // 0, normally to itself.
                float nearest = -1;
                for (PxU32 f : fixed)
                {
                    const float d = kit::Length(points[i] - points[f]);
                    if (nearest < 0 || d < nearest)
                    {
                        nearest = d;
                        impl->anchors[i] = f;
                    }
                }
                impl->lengths[i] = nearest;
            }
    }
    PxClothFabric* fabric = new PxClothFabric();
    fabric->m_Impl = impl;
    return fabric;
}

// Cloths keep a plain pointer to their fabric and read its tethers in each substep, so the fabric
// must outlive the cloths made from it.
void PxClothFabric::release()
{
    delete m_Impl;
    delete this;
}

PxU32 PxClothFabric::getNbParticles() const
{
    return m_Impl->particles;
}

PxU32 PxClothFabric::getNbPhases() const
{
    return PxU32(m_Impl->phases.size());
}

PxClothFabricPhaseType::Enum PxClothFabric::getPhaseType(PxU32 phase) const
{
    // A phase past the end is answered with eINVALID here and with 0 links by getNbLinks and
    // getLinks, without an error report.
    return phase < m_Impl->phases.size() ? m_Impl->phases[phase].type : PxClothFabricPhaseType::eINVALID;
}

PxU32 PxClothFabric::getNbLinks(PxU32 phase) const
{
    return phase < m_Impl->phases.size() ? PxU32(m_Impl->phases[phase].rest.size()) : 0u;
}

// The size counts links, not indices: for a size of 10 the index buffer needs room for 20 values
// and the length buffer for 10. Either buffer may be null to fetch just the other. Returns the
// number of links copied, which may be less than the phase holds.
PxU32 PxClothFabric::getLinks(PxU32 phase, PxU32* indices, float* restLengths, PxU32 size) const
{
    if (phase >= m_Impl->phases.size())
        return 0;
    const Impl::Phase& p = m_Impl->phases[phase];
    const PxU32 count = std::min(size, PxU32(p.rest.size()));
    for (PxU32 i = 0; i < count; ++i)
    {
        if (indices != nullptr)
        {
            indices[2 * i] = p.indices[2 * i];
            indices[2 * i + 1] = p.indices[2 * i + 1];
        }
        if (restLengths != nullptr)
            restLengths[i] = p.rest[i];
    }
    return count;
}

PxU32 PxClothFabric::getNbTethers() const
{
    // Either 0 or the particle count: untethered particles have entries of their own once any
    // particle is fixed.
    return PxU32(m_Impl->anchors.size());
}

// Entry i belongs to particle i; an anchor equal to i means that the particle is not tethered.
// Either buffer may be null.
PxU32 PxClothFabric::getTethers(PxU32* anchors, float* lengths, PxU32 size) const
{
    const PxU32 count = std::min(size, PxU32(m_Impl->anchors.size()));
    for (PxU32 i = 0; i < count; ++i)
    {
        if (anchors != nullptr)
            anchors[i] = m_Impl->anchors[i];
        if (lengths != nullptr)
            lengths[i] = m_Impl->lengths[i];
    }
    return count;
}

// ---- cloth -------------------------------------------------------------------------------------

struct PxCloth::Impl
{
    // The copy of the particles that lockParticleData hands out. The caller edits the vectors
    // through the base's pointers, and unlock sends them back to the cloth. There is one per
    // cloth, so its memory is reused from lock to lock.
    struct Lock : PxClothParticleData
    {
        Impl* impl = nullptr;
        bool writable = false;
        std::vector<PxClothParticle> current, previous;
        void unlock() override { impl->unlock(); }
    };

    PxCloth* owner = nullptr;
    PxClothFabric* fabric = nullptr;
    PxScene* scene = nullptr;
    // The soft body keeps a pointer to this, so it must outlive the body; step writes the gravity
    // into it before each prediction.
    btSoftBodyWorldInfo info;
    btSoftBody* body = nullptr;
    // The inverse masses as the user gave them. The nodes' own m_im may be lower for a while, when
    // prepareLinks makes pushed particles heavier, so this is the value to restore and to report.
    std::vector<float> weights;
    // Indexed by phase type, as is stretch; the loops over both start at 1. A type that the fabric
    // lacks stays null.
    btSoftBody::Material* materials[PxClothFabricPhaseType::eCOUNT] = {};
    PxClothStretchConfig stretch[PxClothFabricPhaseType::eCOUNT];
    // The target has a meaning only while hasTarget is set; the next step consumes it.
    PxTransform pose, target;
    bool hasTarget = false;
    std::vector<PxClothParticleMotionConstraint> motion;
    std::vector<PxClothParticleSeparationConstraint> separation;
    std::vector<PxClothCollisionSphere> spheres;
    // The spheres as the last step left them: a step moves the colliders from there to the new ones.
    std::vector<PxClothCollisionSphere> spheresBefore;
    // The colliders at the start and the end of the substep being solved.
    std::vector<PxClothCollisionSphere> shapesFrom, shapesTo;
    // Pairs of indices into spheres. A capsule takes its ends, radii and motion from them, so
    // setCollisionSpheres has to drop capsules whose spheres are gone.
    std::vector<std::pair<PxU32, PxU32> > capsules;
    // Three particle indices, then an index into virtualWeights, whose x, y and z weigh those
    // three particles.
    std::vector<std::array<PxU32, 4> > virtuals;
    std::vector<PxVec3> virtualWeights;
    PxClothTetherConfig tether;
    PxVec3 damping;
    // With the sleep velocity at 0 no speed lies below it, so by default the cloth does not fall
    // asleep by itself. The frequency is in substeps per second.
    float inertia = 1, friction = 0, collisionMassScale = 0, frequency = 60, sleepVelocity = 0;
    PxU32 clothFlags = 0, actorFlags = 0;
    // Each Bullet link's phase, in Bullet's order.
    std::vector<PxU8> linkPhase;
    // How far the colliders pushed each particle in the last substep.
    std::vector<float> pushed;
    // Bullet's link constants were changed for limits or heavier colliding particles.
    bool linksCustom = false;
    // In the cloth's own frame: step adds it as it is, while gravity is first turned into that
    // frame.
    PxVec3 external;
    bool sleeping = false;
    float sleepTime = 0;
    Lock lock;
    bool locked = false;

    PxU32 count() const { return PxU32(weights.size()); }
    btSoftBody::Node& node(PxU32 i) { return body->m_nodes[int(i)]; }

    // Does nothing on a second call. A read-only lock drops the copy; a writable one writes it
    // back, and a copy with an invalid particle is refused whole by write, leaving the cloth as it
    // was.
    void unlock()
    {
        if (!locked)
            return;
        locked = false;
        if (lock.writable)
            write(lock.current.data(), lock.previous.data());
    }
    // Takes count() entries from each array. Everything is checked before the first node changes,
    // so a refusal leaves no half-written cloth. Without previous positions the particles start at
    // rest.
    bool write(const PxClothParticle* current, const PxClothParticle* previous)
    {
        for (PxU32 i = 0; i < count(); ++i)
            if (!current[i].pos.isFinite() || !ClothFinite(current[i].invWeight) || current[i].invWeight < 0 ||
                (previous != nullptr && !previous[i].pos.isFinite()))
                return false;
        for (PxU32 i = 0; i < count(); ++i)
        {
            btSoftBody::Node& n = node(i);
            n.m_x = ClothB(current[i].pos);
            n.m_q = previous != nullptr ? ClothB(previous[i].pos) : n.m_x;
            // The previous positions were one solver substep ago.
            n.m_v = current[i].invWeight > 0 ? (n.m_x - n.m_q) * frequency : btVector3(0, 0, 0);
            weights[i] = current[i].invWeight;
            n.m_im = weights[i];
        }
        // Bullet's link constants hold the sum of both ends' inverse masses, which may just have
        // changed.
        body->updateLinkConstants();
        return true;
    }

    void applyStiffness()
    {
        // Bullet divides by this stiffness in its link constants, hence the floor of 1e-4 in place
        // of 0. Values over 1 would overshoot the rest length, so they are capped.
        for (int t = 1; t < PxClothFabricPhaseType::eCOUNT; ++t)
            if (materials[t] != nullptr)
                materials[t]->m_kLST = std::max(1e-4f, std::min(1.0f, stretch[t].stiffness));
        body->updateLinkConstants();
    }

    // Moves a point out of a collider by the depth and notes the distance in pushed, from which
    // prepareLinks makes the particle heavier in the next substep. q is where the substep began.
    void push(PxU32 i, btVector3& x, const btVector3& q, const btVector3& normal, float depth)
    {
        pushed[i] += depth;
        x += normal * depth;
        if (friction > 0)
        {
            // Friction takes back a share of the substep's motion along the surface: 0.25 removes
            // a quarter of it. The coefficient has no upper limit in its setter, so the share is
            // capped at all of it; more would drive the particle backwards.
            btVector3 moved = x - q;
            const btVector3 tangential = moved - normal * moved.dot(normal);
            x -= tangential * std::min(1.0f, friction);
        }
    }

    // A collider part: sphere i, or capsule i - spheres at t along its axis.
    struct Contact
    {
        PxU32 part = 0;
        float t = 0;
    };

    // Sphere i of the colliders f of the way from their substep's start to its end.
    PxClothCollisionSphere sphereAt(PxU32 i, float f) const
    {
        const PxClothCollisionSphere& a = shapesFrom[i];
        const PxClothCollisionSphere& b = shapesTo[i];
        // The end is returned as stored, free of the rounding in a + (b - a).
        if (f >= 1)
            return b;
        return PxClothCollisionSphere(a.pos + (b.pos - a.pos) * f, a.radius + (b.radius - a.radius) * f);
    }

    // The way out of the colliders at the point: false when it is outside them all.
    bool penetration(const btVector3& p, float f, btVector3& normal, float& depth, Contact& contact) const
    {
        depth = 0;
        auto consider = [&](const btVector3& centre, float radius, PxU32 part, float t) {
            btVector3 d = p - centre;
            const float len = d.length();
            // A later collider wins only when it is strictly deeper, so on a tie the first one
            // stays.
            if (len >= radius || radius - len <= depth)
                return;
            depth = radius - len;
            // At the very centre no direction leads out, so the point is sent along +y.
            normal = len > 1e-9f ? d / len : btVector3(0, 1, 0);
            contact.part = part;
            contact.t = t;
        };
        const PxU32 n = PxU32(shapesTo.size());
        for (PxU32 i = 0; i < n; ++i)
        {
            const PxClothCollisionSphere s = sphereAt(i, f);
            consider(ClothB(s.pos), s.radius, i, 0);
        }
        for (PxU32 k = 0; k < capsules.size(); ++k)
        {
            const PxClothCollisionSphere s0 = sphereAt(capsules[k].first, f);
            const PxClothCollisionSphere s1 = sphereAt(capsules[k].second, f);
            const btVector3 a = ClothB(s0.pos), axis = ClothB(s1.pos) - a;
            const float l2 = axis.length2();
            // The nearest point on the axis, clamped to its ends. The radius runs linearly between
            // the two spheres: ends of 1 and 2 give 1.5 at t = 0.5. If both ends coincide, t is 0
            // and the first sphere's radius counts.
            float t = l2 > 0 ? (p - a).dot(axis) / l2 : 0.0f;
            t = std::max(0.0f, std::min(1.0f, t));
            // Capsules are numbered after the spheres: with 4 spheres, capsule 1 is part 5.
            // surfaceAtEnd undoes this.
            consider(a + axis * t, s0.radius + (s1.radius - s0.radius) * t, n + k, t);
        }
        return depth > 0;
    }

    // The point on the collider part's surface along the normal, at the substep's end.
    btVector3 surfaceAtEnd(const Contact& contact, const btVector3& normal) const
    {
        const PxU32 n = PxU32(shapesTo.size());
        if (contact.part < n)
            return ClothB(shapesTo[contact.part].pos) + normal * shapesTo[contact.part].radius;
        // Keeps the t found at the moment of contact, so the particle rides along with the same
        // spot of a moving capsule.
        const std::pair<PxU32, PxU32>& c = capsules[contact.part - n];
        const PxClothCollisionSphere& s0 = shapesTo[c.first];
        const PxClothCollisionSphere& s1 = shapesTo[c.second];
        const btVector3 centre = ClothB(s0.pos) + (ClothB(s1.pos) - ClothB(s0.pos)) * contact.t;
        return centre + normal * (s0.radius + (s1.radius - s0.radius) * contact.t);
    }

    // Swept contact: follows the particle from its substep's start to where it is now while the
    // colliders move alike, and stops it on the first surface it meets on the way. A particle that
    // starts inside or only ends inside is left to the discrete test.
    void sweep(PxU32 i, float smallest, float collidersMoved)
    {
        btSoftBody::Node& n = node(i);
        const btVector3 from = n.m_q, to = n.m_x;
        // The particle's path plus the furthest collider motion bounds how far the two can move
        // against each other.
        const float reach = (to - from).length() + collidersMoved;
        // Below half the smallest radius the particle cannot pass through the middle of a collider
        // unseen, so the test at the end position is enough.
        if (!(reach > 0.5f * smallest))
            return;
        btVector3 normal;
        float depth;
        Contact contact;
        if (penetration(from, 0, normal, depth, contact))
            return;
        // Spaces the samples at most half the smallest radius apart. A reach of 0.23 and a radius
        // of 0.1 give ceil(0.23 / 0.05) = 5, so the loop tests 0.2, 0.4, 0.6 and 0.8 of the way;
        // the start was tested above and the end is left to collide.
        const int samples = std::min(kClothMaxSweepSamples, int(std::ceil(reach / (0.5f * smallest))));
        for (int s = 1; s < samples; ++s)
        {
            const float f = float(s) / float(samples);
            if (!penetration(from + (to - from) * f, f, normal, depth, contact))
                continue;
            // Carried on the collider's surface to the substep's end.
            const btVector3 onSurface = surfaceAtEnd(contact, normal);
            pushed[i] += (onSurface - to).length();
            n.m_x = onSurface;
            if (friction > 0)
            {
                // As in push, friction acts on the motion since the substep's start, here measured
                // to the spot on the surface.
                const btVector3 moved = n.m_x - from;
                n.m_x -= (moved - normal * moved.dot(normal)) * std::min(1.0f, friction);
            }
            return;
        }
    }

    void collide()
    {
        if (shapesTo.empty())
            return;
        btVector3 normal;
        float depth;
        Contact contact;
        // Without the flag smallest stays 0, which also turns the sweep off below. Spheres of
        // radius 0 are left out of it, since they would ask for infinitely many samples.
        const bool swept = (clothFlags & PxClothFlag::eSWEPT_CONTACT) != 0;
        float smallest = 0, collidersMoved = 0;
        if (swept)
            for (PxU32 k = 0; k < shapesTo.size(); ++k)
            {
                const float r = std::min(shapesFrom[k].radius, shapesTo[k].radius);
                if (r > 0 && (smallest == 0 || r < smallest))
                    smallest = r;
                // A growing or shrinking radius moves the surface just as a shift of the centre
                // does, so both are added.
                collidersMoved = std::max(collidersMoved, kit::Length(shapesTo[k].pos - shapesFrom[k].pos) +
                                                              std::fabs(shapesTo[k].radius - shapesFrom[k].radius));
            }
        for (PxU32 i = 0; i < count(); ++i)
        {
            btSoftBody::Node& n = node(i);
            if (n.m_im <= 0)
                continue;
            // The sweep comes first: the end test alone would miss a particle that has already
            // left on the far side. The test after it still runs, as the swept spot may lie inside
            // another collider.
            if (smallest > 0)
                sweep(i, smallest, collidersMoved);
            if (penetration(n.m_x, 1, normal, depth, contact))
                push(i, n.m_x, n.m_q, normal, depth);
        }
        // Virtual particles are weighted points between real ones, which catch colliders slipping
        // through the gaps. They come after the real particles, so they see the positions those
        // were pushed to, and they are neither swept nor given friction.
        for (const std::array<PxU32, 4>& v : virtuals)
        {
            const PxVec3& w = virtualWeights[v[3]];
            const float wt[3] = {w.x, w.y, w.z};
            btVector3 p(0, 0, 0);
            float sum2 = 0;
            for (int k = 0; k < 3; ++k)
            {
                p += node(v[k]).m_x * wt[k];
                // Fixed corners help to place the point but cannot move, so they are left out of
                // the sum that shares out the push.
                if (node(v[k]).m_im > 0)
                    sum2 += wt[k] * wt[k];
            }
            if (sum2 <= 0 || !penetration(p, 1, normal, depth, contact))
                continue;
            for (int k = 0; k < 3; ++k)
                if (node(v[k]).m_im > 0)
                {
                    // Dividing by the sum of squares moves the virtual point by exactly the depth.
                    // With weights 0.5, 0.5, 0 and a depth of 0.1, two free corners move 0.1 each;
                    // if one of them is fixed, the sum is 0.25 and the other moves 0.2, which
                    // again shifts the point by 0.1.
                    node(v[k]).m_x += normal * (depth * wt[k] / sum2);
                    pushed[v[k]] += depth * wt[k] / sum2;
                }
        }
    }

    // True when a limit differs from 1. Without limits the plain rest length is the aim at all
    // lengths, and Bullet's own constants will do.
    static bool banded(const PxClothStretchConfig& c) { return c.compressionLimit < 1 || c.stretchLimit > 1; }

    // Bullet's link constants for this substep's solve: a phase with limits pulls a link within
    // [compression limit, stretch limit] x rest towards its rest length with the stiffness times
    // the multiplier, one past them back to the nearer limit with the full stiffness; particles
    // the colliders pushed weigh more by the collision mass scale.
    void prepareLinks(float h)
    {
        bool anyBand = false;
        for (int t = 1; t < PxClothFabricPhaseType::eCOUNT; ++t)
            anyBand = anyBand || banded(stretch[t]);
        bool heavier = false;
        if (collisionMassScale > 0)
            for (PxU32 i = 0; i < count(); ++i)
            {
                // The push divided by the substep is a speed. Weight 1, scale 20, push 0.001 and h
                // = 1/60 give 1 / (1 + 20 * 0.06) = 0.45, so the particle yields less to its
                // links. The base is weights, not m_im, so the effect does not pile up over
                // substeps.
                const float im = pushed[i] > 0 ? weights[i] / (1 + collisionMassScale * pushed[i] / h) : weights[i];
                heavier = heavier || im != weights[i];
                node(i).m_im = im;
            }
        else if (linksCustom)
            for (PxU32 i = 0; i < count(); ++i)
                node(i).m_im = weights[i];
        // Goes on when linksCustom is still set from before: one more pass then puts the plain
        // constants back.
        if (!anyBand && !heavier && !linksCustom)
            return;
        linksCustom = anyBand || heavier;
        btSoftBody::tLinkArray& links = body->m_links;
        for (int k = 0, nk = links.size(); k < nk; ++k)
        {
            btSoftBody::Link& l = links[k];
            const PxClothStretchConfig& c = stretch[linkPhase[size_t(k)]];
            float stiffness = std::max(1e-4f, std::min(1.0f, c.stiffness));
            float target = l.m_rl;
            // With rest length 1 and limits 0.8 and 1.1, a link of 1.2 is pulled to 1.1 and one of
            // 0.7 pushed to 0.8, both at full stiffness; one of 1.05 is drawn towards 1 at the
            // reduced stiffness.
            if (banded(c))
            {
                const float len = (l.m_n[1]->m_x - l.m_n[0]->m_x).length();
                if (len < c.compressionLimit * l.m_rl)
                    target = c.compressionLimit * l.m_rl;
                else if (len > c.stretchLimit * l.m_rl)
                    target = c.stretchLimit * l.m_rl;
                else
                    stiffness *= c.stiffnessMultiplier;
            }
            const float im = l.m_n[0]->m_im + l.m_n[1]->m_im;
            // Bullet leaves links of no constant alone.
            l.m_c0 = stiffness > 0 ? im / stiffness : 0;
            // Bullet's solver compares squared lengths, so the target is stored squared. The rest
            // length m_rl itself stays untouched for the next substep.
            l.m_c1 = target * target;
        }
    }

    // Each stage may undo a little of the one before, so their order is their priority: tethers,
    // colliders, separation, motion constraints. The velocities come last, from the positions that
    // all of them agreed on.
    void project(float h)
    {
        const std::vector<PxU32>& anchors = fabric->impl()->anchors;
        const std::vector<float>& lengths = fabric->impl()->lengths;
        // The anchors are empty without fixed particles, so the size test also switches the
        // tethers off.
        if (tether.stiffness > 0 && anchors.size() == count())
            for (PxU32 i = 0; i < count(); ++i)
            {
                if (anchors[i] == i || node(i).m_im <= 0)
                    continue;
                btVector3 d = node(i).m_x - node(anchors[i]).m_x;
                // A tether acts only when overstretched. Length 2 and limit 1.1 allow 2.2; a
                // particle at 2.5 is pulled back by 0.3 at stiffness 1 and by 0.15 at 0.5. Closer
                // particles hang slack.
                const float len = d.length(), most = lengths[i] * tether.stretchLimit;
                if (len > most && len > 0)
                    node(i).m_x -= d * (std::min(1.0f, tether.stiffness) * (len - most) / len);
            }
        collide();
        // The list holds either one constraint per particle or none. Each keeps its particle
        // outside a sphere; fixed particles are not moved.
        if (separation.size() == count())
            for (PxU32 i = 0; i < count(); ++i)
            {
                btSoftBody::Node& n = node(i);
                const btVector3 c = ClothB(separation[i].pos);
                btVector3 d = n.m_x - c;
                const float len = d.length(), r = separation[i].radius;
                if (n.m_im > 0 && len < r)
                    n.m_x = c + (len > 1e-9f ? d / len : btVector3(0, 1, 0)) * r;
            }
        // Fixed particles are not skipped here, so a motion constraint can carry them along.
        if (motion.size() == count())
            for (PxU32 i = 0; i < count(); ++i)
            {
                btSoftBody::Node& n = node(i);
                const btVector3 c = ClothB(motion[i].pos);
                const float r = motion[i].radius;
                btVector3 d = n.m_x - c;
                const float len = d.length();
                // A radius of 0 or less pins the particle to the constraint's centre. This also
                // keeps the division below away from a zero length, since len > r then implies len
                // > 0.
                if (r <= 0)
                    n.m_x = c;
                else if (len > r)
                    n.m_x = c + d * (r / len);
            }
        const btVector3 keep(1 - std::min(1.0f, damping.x), 1 - std::min(1.0f, damping.y), 1 - std::min(1.0f, damping.z));
        // Damping is the share of the velocity lost in 1/60 second, along each axis of the cloth's
        // frame. The power keeps it independent of the frequency: 0.2 at 120 substeps per second
        // gives 0.8 ^ 0.5 = 0.894 each, and two of them give 0.8.
        const float e = h * 60.0f;
        const btVector3 factor(std::pow(keep.x(), e), std::pow(keep.y(), e), std::pow(keep.z(), e));
        for (PxU32 i = 0; i < count(); ++i)
        {
            btSoftBody::Node& n = node(i);
            // Replaces the velocity from Bullet's solve, which knows nothing of the projections;
            // otherwise a particle stopped by a collider would keep heading into it.
            n.m_v = n.m_im > 0 ? (n.m_x - n.m_q) * (1.0f / h) * factor : btVector3(0, 0, 0);
        }
    }

    // The colliders of the substep from f0 to f1 of the way from the last step's to the new ones.
    void moveColliders(float f0, float f1)
    {
        // After a change in the number of spheres the old and new ones cannot be paired, so the
        // new ones stand at their places from the start of the step.
        const bool moved = spheresBefore.size() == spheres.size() &&
                           (spheres.empty() || std::memcmp(spheresBefore.data(), spheres.data(), sizeof(PxClothCollisionSphere) * spheres.size()) != 0);
        shapesFrom.resize(spheres.size());
        shapesTo.resize(spheres.size());
        for (size_t i = 0; i < spheres.size(); ++i)
        {
            const PxClothCollisionSphere& a = moved ? spheresBefore[i] : spheres[i];
            const PxClothCollisionSphere& b = spheres[i];
            // With 4 substeps the second one runs from 0.25 to 0.5, so a sphere moving from x = 0
            // to 4 goes from 1 to 2 in it.
            shapesFrom[i] = PxClothCollisionSphere(a.pos + (b.pos - a.pos) * f0, a.radius + (b.radius - a.radius) * f0);
            shapesTo[i] = PxClothCollisionSphere(a.pos + (b.pos - a.pos) * f1, a.radius + (b.radius - a.radius) * f1);
        }
    }

    void step(float dt, const PxVec3& gravity)
    {
        // A sleeping cloth still takes its target pose, at once and without inertia. The colliders
        // are recorded too, so that on waking they do not sweep from where they were long ago.
        if (sleeping || count() == 0)
        {
            if (hasTarget)
                pose = target;
            hasTarget = false;
            spheresBefore = spheres;
            return;
        }
        // Rounds up so that a substep is no longer than asked for: dt = 0.02 at 60 gives ceil(1.2)
        // = 2 substeps of 0.01. Past the cap of 64 the substeps grow longer instead.
        int steps = int(std::ceil(dt * frequency));
        steps = std::max(1, std::min(kClothMaxSubsteps, steps));
        const float h = dt / float(steps);
        const PxTransform from = pose, to = hasTarget ? target : pose;
        body->m_cfg.piterations = 2;
        float fastest = 0;
        for (int k = 0; k < steps; ++k)
        {
            const float t = float(k + 1) / float(steps);
            // Blends from the pose at the start of the step, not from the last substep's, so
            // rounding does not build up and t = 1 reaches the target.
            const PxTransform next(from.p + (to.p - from.p) * t, ClothNlerp(from.q, to.q, t));
            // At scale 0 the particles keep their local positions and are carried rigidly with the
            // frame.
            if (inertia != 0)
            {
                // Where the particles were in the world, seen from the moved frame.
                const PxTransform change = next.getInverse() * pose;
                for (PxU32 i = 0; i < count(); ++i)
                {
                    btSoftBody::Node& n = node(i);
                    // Fixed particles ride with the frame whatever the scale.
                    if (n.m_im <= 0)
                        continue;
                    const PxVec3 x = ClothP(n.m_x), v = ClothP(n.m_v);
                    // Scale 1 leaves the particle where it was in the world. If the frame moves by
                    // 1 along x, a particle at local 0 goes to -1 at scale 1 and to -0.25 at scale
                    // 0.25, so it follows three quarters of the motion.
                    n.m_x = ClothB(x + (change.transform(x) - x) * inertia);
                    n.m_v = ClothB(v + (change.q.rotate(v) - v) * inertia);
                }
            }
            pose = next;
            PxVec3 acceleration = external;
            // The particles live in the cloth's frame, so the world's gravity is turned by the
            // inverse of the pose's rotation.
            if ((actorFlags & eDISABLE_GRAVITY) == 0)
                acceleration = acceleration + pose.q.getConjugate().rotate(gravity);
            info.m_gravity = ClothB(acceleration);
            body->predictMotion(h);
            // The order matters from here: predictMotion saves the start positions in m_q,
            // prepareLinks reads the predicted positions and the old pushes, and the pushes are
            // cleared before project collects new ones.
            prepareLinks(h);
            std::fill(pushed.begin(), pushed.end(), 0.0f);
            body->solveConstraints();
            // Places the colliders for this substep; collide, called from project, reads them.
            moveColliders(float(k) / float(steps), t);
            project(h);
        }
        hasTarget = false;
        // Waits until the loop is over, as each substep blends from the old spheres.
        spheresBefore = spheres;
        for (PxU32 i = 0; i < count(); ++i)
            fastest = std::max(fastest, float(node(i).m_v.length()));
        // Compares the speeds left after the last substep, measured in the cloth's frame. One
        // faster particle restarts the count; a cloth put to sleep here stops moving from the next
        // step on.
        if (fastest < sleepVelocity)
        {
            sleepTime += dt;
            if (sleepTime >= kClothSleepDelay)
                sleeping = true;
        }
        else
            sleepTime = 0;
    }

    void wake()
    {
        sleeping = false;
        sleepTime = 0;
    }

    // Deletes the body first, as it points into the Impl's world info, and reads the owner before
    // the Impl that holds it is gone. The cloth must already be out of Cloths().
    static void destroy(Impl* c)
    {
        delete c->body;
        PxCloth* o = c->owner;
        delete c;
        delete o;
    }
};

namespace
{
// All cloths of the process in order of creation, in a scene or not. The scene's functions below
// walk this list, so a cloth needs no registration of its own with its scene.
std::vector<PxCloth::Impl*>& Cloths()
{
    static std::vector<PxCloth::Impl*> s_Cloths;
    return s_Cloths;
}
} // namespace

// Reads one particle for each of the fabric's. Checks everything before allocating, and returns a
// cloth that belongs to no scene until it is added to one. The fabric is kept by pointer.
PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags)
{
    const PxU32 n = fabric.getNbParticles();
    if (!ClothValidPose(globalPose) || particles == nullptr)
    {
        ClothRefuse("PxPhysics::createCloth: the pose or the particles are not valid");
        return nullptr;
    }
    for (PxU32 i = 0; i < n; ++i)
        if (!particles[i].pos.isFinite() || !ClothFinite(particles[i].invWeight) || particles[i].invWeight < 0)
        {
            ClothRefuse("PxPhysics::createCloth: a particle is not finite or has a negative weight");
            return nullptr;
        }
    PxCloth* cloth = new PxCloth();
    PxCloth::Impl* c = new PxCloth::Impl();
    cloth->m_Cloth = c;
    c->owner = cloth;
    c->fabric = &fabric;
    c->pose = globalPose;
    c->clothFlags = flags;
    c->info.m_gravity = btVector3(0, 0, 0);
    c->info.air_density = 0;
    c->body = new btSoftBody(&c->info);
    // Nodes take the body's first material: this constructor makes none.
    btSoftBody::Material* base = c->body->appendMaterial();
    base->m_kLST = 1;
    base->m_kAST = 0;
    base->m_kVST = 0;
    c->weights.resize(n);
    c->pushed.assign(n, 0.0f);
    for (PxU32 i = 0; i < n; ++i)
    {
        c->weights[i] = particles[i].invWeight;
        // Bullet takes a mass here, with 0 for a fixed node. The inverse mass is then written as
        // given, so that inverting it twice leaves no rounding error.
        c->body->appendNode(ClothB(particles[i].pos), particles[i].invWeight > 0 ? 1.0f / particles[i].invWeight : 0.0f);
        c->body->m_nodes[int(i)].m_im = particles[i].invWeight;
    }
    const PxClothFabric::Impl& f = *fabric.impl();
    for (const PxClothFabric::Impl::Phase& phase : f.phases)
    {
        // Phases of the same type share one material, so a stretch setting reaches all their
        // links.
        btSoftBody::Material*& m = c->materials[phase.type];
        if (m == nullptr)
        {
            m = c->body->appendMaterial();
            m->m_kLST = 1;
            m->m_kAST = 0;
            m->m_kVST = 0;
        }
        for (size_t i = 0; i < phase.rest.size(); ++i)
        {
            c->body->appendLink(int(phase.indices[2 * i]), int(phase.indices[2 * i + 1]), m, false);
            btSoftBody::Link& l = c->body->m_links[c->body->m_links.size() - 1];
            // Bullet has just measured the link between the current positions. A cloth created in
            // a stretched or folded state still has to return to the fabric's lengths, so these
            // replace the measured one, along with its square.
            l.m_rl = phase.rest[i];
            l.m_c1 = l.m_rl * l.m_rl;
            c->linkPhase.push_back(PxU8(phase.type));
        }
    }
    // The fabric's rest lengths stand: Bullet would measure them afresh from the current positions.
    c->body->m_bUpdateRtCst = false;
    // Damping, drag and lift are switched off in Bullet; project applies the cloth's own damping.
    c->body->m_cfg.kDP = 0;
    c->body->m_cfg.kDG = 0;
    c->body->m_cfg.kLF = 0;
    c->applyStiffness();
    Cloths().push_back(c);
    return cloth;
}

namespace kit
{
namespace
{
// Finds the cloth by its owner's address with a linear search. Null means that the actor is not a
// living cloth, which the functions below use as their test.
PxCloth::Impl* ImplOf(const PxActor& actor)
{
    for (PxCloth::Impl* c : Cloths())
        if (c->owner == &actor)
            return c;
    return nullptr;
}
} // namespace

void ClothsStep(PxScene* scene, float dt)
{
    const PxVec3 gravity = scene->getGravity();
    for (PxCloth::Impl* c : Cloths())
        if (c->scene == scene)
            c->step(dt, gravity);
}

// A newly added cloth is woken so that it reacts to its new scene, even if it slept when it left
// the last one.
void ClothAddToScene(PxScene* scene, PxActor& actor)
{
    PxCloth::Impl* c = ImplOf(actor);
    if (c == nullptr || c->scene != nullptr)
    {
        kit::ReportError(eINVALID_OPERATION, "PxScene::addActor: the actor is in a scene already");
        return;
    }
    c->scene = scene;
    c->wake();
}

void ClothRemoveFromScene(PxScene* scene, PxActor& actor)
{
    PxCloth::Impl* c = ImplOf(actor);
    // Removing a cloth from a scene it is not in changes nothing.
    if (c != nullptr && c->scene == scene)
        c->scene = nullptr;
}

PxU32 ClothCount(const PxScene* scene)
{
    PxU32 n = 0;
    for (PxCloth::Impl* c : Cloths())
        if (c->scene == scene)
            ++n;
    return n;
}

// Pages through the scene's cloths: it skips the first start of them and writes at most size. With
// 5 cloths, size 2 and start 2 it writes the third and fourth and returns 2.
PxU32 ClothList(const PxScene* scene, PxActor** buffer, PxU32 size, PxU32 start)
{
    PxU32 index = 0, n = 0;
    for (PxCloth::Impl* c : Cloths())
    {
        if (c->scene != scene)
            continue;
        if (index++ < start)
            continue;
        if (n == size)
            break;
        buffer[n++] = c->owner;
    }
    return n;
}

// The cloths outlive their scene: they are only detached and can be added to another one.
void ClothsSceneReleased(PxScene* scene)
{
    for (PxCloth::Impl* c : Cloths())
        if (c->scene == scene)
            c->scene = nullptr;
}

PxScene* ClothScene(const PxActor& actor)
{
    PxCloth::Impl* c = ImplOf(actor);
    return c != nullptr ? c->scene : nullptr;
}

void ClothRelease(PxActor& actor)
{
    PxCloth::Impl* c = ImplOf(actor);
    if (c == nullptr)
        return;
    // The search must succeed, since ImplOf has just found the cloth in this same list.
    Cloths().erase(std::find(Cloths().begin(), Cloths().end(), c));
    // The list's storage goes with the last cloth: nothing of the kit outlives its objects.
    if (Cloths().empty())
        std::vector<PxCloth::Impl*>().swap(Cloths());
    PxCloth::Impl::destroy(c);
}

void ClothSetActorFlag(PxActor& actor, PxActorFlag flag, bool value)
{
    if (PxCloth::Impl* c = ImplOf(actor))
        c->actorFlags = value ? (c->actorFlags | PxU32(flag)) : (c->actorFlags & ~PxU32(flag));
}

PxU32 ClothActorFlags(const PxActor& actor)
{
    PxCloth::Impl* c = ImplOf(actor);
    return c != nullptr ? c->actorFlags : 0u;
}
} // namespace kit

PxClothFabric* PxCloth::getFabric() const
{
    return m_Cloth->fabric;
}

PxU32 PxCloth::getNbParticles() const
{
    return m_Cloth->count();
}

// Copies the particles into the cloth's one lock, so a second lock before unlock is refused with
// null. The copy is a snapshot: changes reach the cloth only through unlock, and only with the
// writable flag.
PxClothParticleData* PxCloth::lockParticleData(PxU32 flags)
{
    Impl* c = m_Cloth;
    if (c->locked)
    {
        kit::ReportError(eINVALID_OPERATION, "PxCloth::lockParticleData: the particle data is locked already");
        return nullptr;
    }
    c->locked = true;
    c->lock.impl = c;
    c->lock.writable = (flags & PxDataAccessFlag::eWRITABLE) != 0;
    c->lock.current.resize(c->count());
    c->lock.previous.resize(c->count());
    for (PxU32 i = 0; i < c->count(); ++i)
    {
        // Takes the inverse mass from weights, because the node's may be lowered for the collision
        // mass scale; writing that back would make the particle heavier for good.
        c->lock.current[i] = PxClothParticle(ClothP(c->node(i).m_x), c->weights[i]);
        c->lock.previous[i] = PxClothParticle(ClothP(c->node(i).m_q), c->weights[i]);
    }
    c->lock.particles = c->lock.current.data();
    c->lock.previousParticles = c->lock.previous.data();
    return &c->lock;
}

// Both arrays need getNbParticles() entries. Null previous positions set the particles at rest.
void PxCloth::setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles)
{
    if (currentParticles == nullptr || !m_Cloth->write(currentParticles, previousParticles))
    {
        ClothRefuse("PxCloth::setParticles: a particle is not finite or has a negative weight");
        return;
    }
    m_Cloth->wake();
}

PxTransform PxCloth::getGlobalPose() const
{
    return m_Cloth->pose;
}

void PxCloth::setGlobalPose(const PxTransform& pose)
{
    if (!ClothValidPose(pose))
    {
        ClothRefuse("PxCloth::setGlobalPose: the pose is not valid");
        return;
    }
    // A jump, not a motion: the particles are stored in the cloth's frame, so they move along
    // rigidly and feel no inertia. A waiting target is dropped, or the next step would pull the
    // cloth back to it.
    m_Cloth->pose = pose;
    m_Cloth->hasTarget = false;
    m_Cloth->wake();
}

void PxCloth::setTargetPose(const PxTransform& pose)
{
    if (!ClothValidPose(pose))
    {
        ClothRefuse("PxCloth::setTargetPose: the pose is not valid");
        return;
    }
    Impl* c = m_Cloth;
    // Setting the current pose again, bit for bit, does not wake the cloth, so a caller may set
    // the target each frame and still let it sleep.
    if (std::memcmp(&pose, &c->pose, sizeof(PxTransform)) != 0)
        c->wake();
    c->target = pose;
    c->hasTarget = true;
}

// Forgets the motion so far: the particles come to rest, and a waiting target becomes the pose at
// once, without the inertia that a step would give them.
void PxCloth::clearInterpolation()
{
    Impl* c = m_Cloth;
    for (PxU32 i = 0; i < c->count(); ++i)
    {
        c->node(i).m_q = c->node(i).m_x;
        c->node(i).m_v = btVector3(0, 0, 0);
    }
    if (c->hasTarget)
        c->pose = c->target;
    c->hasTarget = false;
}

namespace
{
// Shared by both constraint setters. Null clears the list, and a refused list leaves the old one
// in place. Returns whether anything changed, so that setting the same constraints again does not
// wake the cloth.
template<class Constraint>
bool ClothSetConstraints(std::vector<Constraint>& list, const Constraint* given, PxU32 count, const char* refusal)
{
    if (given == nullptr)
    {
        const bool had = !list.empty();
        list.clear();
        return had;
    }
    // Only NaN is refused as a radius. An infinite one passes, and for a motion constraint it
    // leaves the particle free, as no distance exceeds it.
    for (PxU32 i = 0; i < count; ++i)
        if (!given[i].pos.isFinite() || std::isnan(given[i].radius))
        {
            ClothRefuse(refusal);
            return false;
        }
    const bool changed = list.size() != count || std::memcmp(list.data(), given, sizeof(Constraint) * count) != 0;
    list.assign(given, given + count);
    return changed;
}
} // namespace

void PxCloth::setMotionConstraints(const PxClothParticleMotionConstraint* constraints)
{
    if (ClothSetConstraints(m_Cloth->motion, constraints, m_Cloth->count(), "PxCloth::setMotionConstraints: a constraint is not finite"))
        m_Cloth->wake();
}

// The buffer needs room for getNbMotionConstraints() entries. It is left untouched when false is
// returned.
bool PxCloth::getMotionConstraints(PxClothParticleMotionConstraint* constraintsBuffer) const
{
    if (m_Cloth->motion.empty() || constraintsBuffer == nullptr)
        return false;
    std::copy(m_Cloth->motion.begin(), m_Cloth->motion.end(), constraintsBuffer);
    return true;
}

PxU32 PxCloth::getNbMotionConstraints() const
{
    return PxU32(m_Cloth->motion.size());
}

void PxCloth::setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints)
{
    if (ClothSetConstraints(m_Cloth->separation, constraints, m_Cloth->count(), "PxCloth::setSeparationConstraints: a constraint is not finite"))
        m_Cloth->wake();
}

bool PxCloth::getSeparationConstraints(PxClothParticleSeparationConstraint* constraintsBuffer) const
{
    if (m_Cloth->separation.empty() || constraintsBuffer == nullptr)
        return false;
    std::copy(m_Cloth->separation.begin(), m_Cloth->separation.end(), constraintsBuffer);
    return true;
}

PxU32 PxCloth::getNbSeparationConstraints() const
{
    return PxU32(m_Cloth->separation.size());
}

// Replaces the whole list, or nothing if any sphere is refused. spheresBefore is left alone, so
// the next step moves the colliders from their old places to these.
void PxCloth::setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count)
{
    Impl* c = m_Cloth;
    if (count > kClothMaxSpheres || (count > 0 && spheres == nullptr))
    {
        ClothRefuse("PxCloth::setCollisionSpheres: at most 32 spheres");
        return;
    }
    for (PxU32 i = 0; i < count; ++i)
        if (!spheres[i].pos.isFinite() || !ClothFinite(spheres[i].radius) || spheres[i].radius < 0)
        {
            ClothRefuse("PxCloth::setCollisionSpheres: a sphere is not finite or has a negative radius");
            return;
        }
    if (c->spheres.size() != count || (count > 0 && std::memcmp(c->spheres.data(), spheres, sizeof(PxClothCollisionSphere) * count) != 0))
        c->wake();
    c->spheres.assign(spheres, spheres + count);
    // Capsules of spheres that are gone go with them.
    c->capsules.erase(std::remove_if(c->capsules.begin(), c->capsules.end(),
                                     [count](const std::pair<PxU32, PxU32>& p) { return p.first >= count || p.second >= count; }),
                      c->capsules.end());
}

PxU32 PxCloth::getNbCollisionSpheres() const
{
    return PxU32(m_Cloth->spheres.size());
}

void PxCloth::getCollisionSpheres(PxClothCollisionSphere* spheres) const
{
    if (spheres != nullptr)
        std::copy(m_Cloth->spheres.begin(), m_Cloth->spheres.end(), spheres);
}

void PxCloth::addCollisionCapsule(PxU32 first, PxU32 second)
{
    Impl* c = m_Cloth;
    // Both spheres must be set first, as the capsule stores just their indices.
    if (first >= c->spheres.size() || second >= c->spheres.size() || c->capsules.size() >= kClothMaxCapsules)
    {
        ClothRefuse("PxCloth::addCollisionCapsule: the spheres do not exist or there are 32 capsules");
        return;
    }
    c->capsules.push_back(std::make_pair(first, second));
    c->wake();
}

PxU32 PxCloth::getNbCollisionCapsules() const
{
    return PxU32(m_Cloth->capsules.size());
}

// Each virtual particle takes four indices: three particles and a row of the weight table.
// Everything is checked before the first change, since collide uses the indices unchecked. A count
// of 0 clears the list and allows null tables.
void PxCloth::setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights)
{
    Impl* c = m_Cloth;
    if (numParticles > 0 && (indices == nullptr || weights == nullptr))
    {
        ClothRefuse("PxCloth::setVirtualParticles: the tables are missing");
        return;
    }
    for (PxU32 i = 0; i < numWeights && weights != nullptr; ++i)
        if (!weights[i].isFinite())
        {
            ClothRefuse("PxCloth::setVirtualParticles: a weight is not finite");
            return;
        }
    for (PxU32 i = 0; i < numParticles; ++i)
        if (indices[4 * i] >= c->count() || indices[4 * i + 1] >= c->count() || indices[4 * i + 2] >= c->count() || indices[4 * i + 3] >= numWeights)
        {
            ClothRefuse("PxCloth::setVirtualParticles: an index lies past the particles or the weights");
            return;
        }
    c->virtuals.resize(numParticles);
    for (PxU32 i = 0; i < numParticles; ++i)
        c->virtuals[i] = {indices[4 * i], indices[4 * i + 1], indices[4 * i + 2], indices[4 * i + 3]};
    c->virtualWeights.assign(weights, weights + (weights != nullptr ? numWeights : 0));
}

PxU32 PxCloth::getNbVirtualParticles() const
{
    return PxU32(m_Cloth->virtuals.size());
}

void PxCloth::setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config)
{
    // The ranges keep the rest length inside the band: compression at most 1, stretch at least 1.
    // The multiplier can only weaken a link, not stiffen it.
    if (type <= PxClothFabricPhaseType::eINVALID || type >= PxClothFabricPhaseType::eCOUNT || !ClothFinite(config.stiffness) || config.stiffness < 0 ||
        !ClothFinite(config.stiffnessMultiplier) || config.stiffnessMultiplier < 0 || config.stiffnessMultiplier > 1 ||
        !ClothFinite(config.compressionLimit) || config.compressionLimit < 0 || config.compressionLimit > 1 || !ClothFinite(config.stretchLimit) ||
        config.stretchLimit < 1)
    {
        ClothRefuse("PxCloth::setStretchConfig: the phase or the values are not valid");
        return;
    }
    m_Cloth->stretch[type] = config;
    // Stiffness must be passed on to Bullet's materials; the limits and the multiplier are read
    // directly by prepareLinks.
    m_Cloth->applyStiffness();
}

PxClothStretchConfig PxCloth::getStretchConfig(PxClothFabricPhaseType::Enum type) const
{
    // An invalid type gets a default configuration instead of reading outside the array.
    return type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT ? m_Cloth->stretch[type] : PxClothStretchConfig();
}

void PxCloth::setTetherConfig(const PxClothTetherConfig& config)
{
    // A stretch limit below 1 would hold tethered particles closer than they lie in the fabric.
    if (!ClothFinite(config.stiffness) || config.stiffness < 0 || !ClothFinite(config.stretchLimit) || config.stretchLimit < 1)
    {
        ClothRefuse("PxCloth::setTetherConfig: the values are not valid");
        return;
    }
    m_Cloth->tether = config;
}

PxClothTetherConfig PxCloth::getTetherConfig() const
{
    return m_Cloth->tether;
}

void PxCloth::setDampingCoefficient(const PxVec3& damping)
{
    if (!damping.isFinite() || damping.x < 0 || damping.y < 0 || damping.z < 0 || damping.x > 1 || damping.y > 1 || damping.z > 1)
    {
        ClothRefuse("PxCloth::setDampingCoefficient: the values must lie in 0..1");
        return;
    }
    m_Cloth->damping = damping;
}

PxVec3 PxCloth::getDampingCoefficient() const
{
    return m_Cloth->damping;
}

namespace
{
// Keeps the old value when the new one is refused. NaN fails the finite test, so it cannot slip
// past the comparison.
bool ClothSetFloat(float& field, float value, float lowest, const char* refusal)
{
    if (!ClothFinite(value) || value < lowest)
    {
        ClothRefuse(refusal);
        return false;
    }
    field = value;
    return true;
}
} // namespace

void PxCloth::setInertiaScale(float scale)
{
    // Caps the scale at 1, beyond which the particles would be thrown back further than the frame
    // moved. With the arguments in this order std::min hands NaN through, so it is still refused.
    ClothSetFloat(m_Cloth->inertia, std::min(scale, 1.0f), 0, "PxCloth::setInertiaScale: the value must be finite and not negative");
}

float PxCloth::getInertiaScale() const
{
    return m_Cloth->inertia;
}

void PxCloth::setFrictionCoefficient(float friction)
{
    ClothSetFloat(m_Cloth->friction, friction, 0, "PxCloth::setFrictionCoefficient: the value must be finite and not negative");
}

float PxCloth::getFrictionCoefficient() const
{
    return m_Cloth->friction;
}

void PxCloth::setCollisionMassScale(float scale)
{
    ClothSetFloat(m_Cloth->collisionMassScale, scale, 0, "PxCloth::setCollisionMassScale: the value must be finite and not negative");
}

float PxCloth::getCollisionMassScale() const
{
    return m_Cloth->collisionMassScale;
}

void PxCloth::setClothFlag(PxClothFlag::Enum flag, bool value)
{
    m_Cloth->clothFlags = value ? (m_Cloth->clothFlags | PxU32(flag)) : (m_Cloth->clothFlags & ~PxU32(flag));
}

PxU32 PxCloth::getClothFlags() const
{
    return m_Cloth->clothFlags;
}

void PxCloth::setSolverFrequency(float frequency)
{
    // step multiplies by the frequency to count substeps, and write uses it to turn a pair of
    // positions into a velocity.
    if (!ClothFinite(frequency) || frequency <= 0)
    {
        ClothRefuse("PxCloth::setSolverFrequency: the value must be positive and finite");
        return;
    }
    m_Cloth->frequency = frequency;
}

float PxCloth::getSolverFrequency() const
{
    return m_Cloth->frequency;
}

void PxCloth::setSleepLinearVelocity(float threshold)
{
    ClothSetFloat(m_Cloth->sleepVelocity, threshold, 0, "PxCloth::setSleepLinearVelocity: the value must be finite and not negative");
}

float PxCloth::getSleepLinearVelocity() const
{
    return m_Cloth->sleepVelocity;
}

void PxCloth::setExternalAcceleration(const PxVec3& acceleration)
{
    if (!acceleration.isFinite())
    {
        ClothRefuse("PxCloth::setExternalAcceleration: the value is not finite");
        return;
    }
    // Wakes the cloth only for a changed, nonzero acceleration; a change to zero is stored without
    // waking it.
    if (std::memcmp(&acceleration, &m_Cloth->external, sizeof(PxVec3)) != 0 && !acceleration.isZero())
        m_Cloth->wake();
    m_Cloth->external = acceleration;
}

PxVec3 PxCloth::getExternalAcceleration() const
{
    return m_Cloth->external;
}

bool PxCloth::isSleeping() const
{
    return m_Cloth->sleeping;
}

void PxCloth::putToSleep()
{
    m_Cloth->sleeping = true;
    // Clears the velocities so that the cloth is at rest when woken, instead of resuming its old
    // motion.
    for (PxU32 i = 0; i < m_Cloth->count(); ++i)
        m_Cloth->node(i).m_v = btVector3(0, 0, 0);
}

void PxCloth::wakeUp()
{
    m_Cloth->wake();
}

// Boxes the particles' world positions, then scales the box about its centre. Inflation is a
// factor, not a margin: from 2 to 4 along an axis, 1.5 gives centre 3 and half size 1.5, so 1.5 to
// 4.5. A flat cloth's box stays flat.
PxBounds3 PxCloth::getWorldBounds(float inflation) const
{
    Impl* c = m_Cloth;
    PxBounds3 b;
    if (c->count() == 0)
    {
        // Without particles the box shrinks to the pose's position, as there is no first node to
        // start from.
        b.minimum = b.maximum = c->pose.p;
        return b;
    }
    b.minimum = b.maximum = c->pose.transform(ClothP(c->node(0).m_x));
    for (PxU32 i = 1; i < c->count(); ++i)
    {
        const PxVec3 p = c->pose.transform(ClothP(c->node(i).m_x));
        b.minimum = PxVec3(std::min(b.minimum.x, p.x), std::min(b.minimum.y, p.y), std::min(b.minimum.z, p.z));
        b.maximum = PxVec3(std::max(b.maximum.x, p.x), std::max(b.maximum.y, p.y), std::max(b.maximum.z, p.z));
    }
    const PxVec3 centre = (b.minimum + b.maximum) * 0.5f, half = (b.maximum - b.minimum) * (0.5f * inflation);
    b.minimum = centre - half;
    b.maximum = centre + half;
    return b;
}
} // namespace physx
