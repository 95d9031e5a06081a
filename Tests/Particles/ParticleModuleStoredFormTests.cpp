// The stored settings of the modules beyond the initial and emission modules: their layout, what
// every reader gives back, the rules that hold after any read, and the older forms' upgrades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "ParticleTestSupport.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/ObjectStreams.h"

using namespace ParticleTestSupport;
using namespace TestSupport;

namespace
{
// Two ways of reading, each in both byte orders. A setting has to survive all four.
const ReaderKind kEveryReader[] = {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped};

// Searches the direct children and not deeper levels, so nested fields are reached by chaining
// calls. A name that is not found gives a null iterator.
TypeTreeIterator Child(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator field = parent.Children(); !field.IsNull(); field = field.Next())
        if (field.Name() == name)
            return field;
    return TypeTreeIterator();
}

// Sets the state and the scalar and leaves the keys as they are. That pair is also all ExpectCurve
// compares, so the two helpers belong together.
void SetCurve(MinMaxCurve& curve, short state, float scalar)
{
    curve.SetMinMaxState(state);
    curve.SetScalar(scalar);
}

void ExpectCurve(const MinMaxCurve& curve, short state, float scalar, const char* what)
{
    EXPECT_EQ(state, curve.GetMinMaxState()) << what;
    EXPECT_FLOAT_EQ(scalar, curve.GetScalar()) << what;
}

// One module's settings set away from their defaults and what a read must give back.
struct ModuleCase
{
    // The name labels the failure trace. "set" and "check" have to list the same fields with the
    // same values, since nothing else ties them together, and a field added to a module needs a
    // line in both.
    const char* module;
    std::function<void(ParticleSystem&)> set;
    std::function<void(ParticleSystem&)> check;
};

// The values differ from the defaults, so a field that is not read back shows up. They also lie
// within the ranges enforced after a read, so those rules leave them unchanged. The round trip
// test and the cut record test both build on this list.
std::vector<ModuleCase> NonDefaultModules()
{
    return {
        {"ShapeModule",
         [](ParticleSystem& s) {
             ShapeModule& m = s.GetShapeModule();
             m.SetEnabled(true);
             m.type = ShapeModule::kBox;
             m.radius = 2.5f;
             m.angle = 40.0f;
             m.length = 7.0f;
             m.boxX = 2.0f;
             m.boxY = 3.0f;
             m.boxZ = 4.0f;
             m.arc = 90.0f;
             m.placementMode = ShapeModule::kTriangle;
             m.m_MeshMaterialIndex = 3;
             m.m_MeshNormalOffset = 0.25f;
             m.m_UseMeshMaterialIndex = true;
             // Mesh colours are on by default, so the test has to switch them off to tell a stored
             // value from a default.
             m.m_UseMeshColors = false;
             m.randomDirection = true;
         },
         [](ParticleSystem& s) {
             const ShapeModule& m = s.GetShapeModule();
             EXPECT_TRUE(m.GetEnabled());
             EXPECT_EQ(ShapeModule::kBox, m.type);
             EXPECT_FLOAT_EQ(2.5f, m.radius);
             EXPECT_FLOAT_EQ(40.0f, m.angle);
             EXPECT_FLOAT_EQ(7.0f, m.length);
             EXPECT_FLOAT_EQ(2.0f, m.boxX);
             EXPECT_FLOAT_EQ(3.0f, m.boxY);
             EXPECT_FLOAT_EQ(4.0f, m.boxZ);
             EXPECT_FLOAT_EQ(90.0f, m.arc);
             EXPECT_EQ(ShapeModule::kTriangle, m.placementMode);
             EXPECT_EQ(3, m.m_MeshMaterialIndex);
             EXPECT_FLOAT_EQ(0.25f, m.m_MeshNormalOffset);
             EXPECT_TRUE(m.m_UseMeshMaterialIndex);
             EXPECT_FALSE(m.m_UseMeshColors);
             EXPECT_TRUE(m.randomDirection);
         }},
        {"SizeModule",
         [](ParticleSystem& s) {
             SizeModule& m = s.GetSizeModule();
             m.SetEnabled(true);
             // The three curves get different states and scalars, so curves read in the wrong
             // order would not pass.
             SetCurve(m.curve, kMMCScalar, 2.0f);
             SetCurve(m.y, kMMCTwoConstants, 3.0f);
             SetCurve(m.z, kMMCTwoCurves, 4.0f);
             m.separateAxes = true;
         },
         [](ParticleSystem& s) {
             SizeModule& m = s.GetSizeModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.curve, kMMCScalar, 2.0f, "curve");
             ExpectCurve(m.y, kMMCTwoConstants, 3.0f, "y");
             ExpectCurve(m.z, kMMCTwoCurves, 4.0f, "z");
             EXPECT_TRUE(m.separateAxes);
         }},
        {"RotationModule",
         [](ParticleSystem& s) {
             RotationModule& m = s.GetRotationModule();
             m.SetEnabled(true);
             SetCurve(m.x, kMMCScalar, 0.5f);
             // A negative rotation speed is valid and has to keep its sign.
             SetCurve(m.y, kMMCScalar, -0.5f);
             SetCurve(m.curve, kMMCCurve, 2.0f);
             m.separateAxes = true;
         },
         [](ParticleSystem& s) {
             RotationModule& m = s.GetRotationModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.x, kMMCScalar, 0.5f, "x");
             ExpectCurve(m.y, kMMCScalar, -0.5f, "y");
             ExpectCurve(m.curve, kMMCCurve, 2.0f, "curve");
             EXPECT_TRUE(m.separateAxes);
         }},
        {"ColorModule",
         [](ParticleSystem& s) {
             ColorModule& m = s.GetColorModule();
             m.SetEnabled(true);
             m.gradient.minMaxState = kMMGRandomBetweenTwoColors;
             m.gradient.minColor = ColorRGBA32(10, 20, 30, 40);
             m.gradient.maxColor = ColorRGBA32(128, 200, 0, 255);
         },
         [](ParticleSystem& s) {
             const MinMaxGradient& g = s.GetColorModule().gradient;
             EXPECT_TRUE(s.GetColorModule().GetEnabled());
             EXPECT_EQ(kMMGRandomBetweenTwoColors, g.minMaxState);
             // Minimum and maximum have no byte in common, so an exchange of the two colours is
             // noticed from the few bytes sampled here.
             EXPECT_EQ(10, g.minColor.r);
             EXPECT_EQ(40, g.minColor.a);
             EXPECT_EQ(128, g.maxColor.r);
             EXPECT_EQ(200, g.maxColor.g);
         }},
        {"UVModule",
         [](ParticleSystem& s) {
             UVModule& m = s.GetUVModule();
             m.SetEnabled(true);
             // The scalar must stay between 0 and 0.9999 to come back unchanged.
             SetCurve(m.frameOverTime, kMMCScalar, 0.5f);
             SetCurve(m.startFrame, kMMCTwoConstants, 0.25f);
             m.tilesX = 4;
             m.tilesY = 3;
             m.animationType = 1;
             // With three rows, 2 is the highest index that survives the read, because a larger
             // one is lowered to the last row.
             m.rowIndex = 2;
             // The cycle count is stored as a float but cut to a whole number on reading, so the
             // test uses a whole one.
             m.cycles = 3.0f;
             m.uvChannelMask = 5;
             m.randomRow = false;
         },
         [](ParticleSystem& s) {
             UVModule& m = s.GetUVModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.frameOverTime, kMMCScalar, 0.5f, "frameOverTime");
             ExpectCurve(m.startFrame, kMMCTwoConstants, 0.25f, "startFrame");
             EXPECT_EQ(4, m.tilesX);
             EXPECT_EQ(3, m.tilesY);
             EXPECT_EQ(1, m.animationType);
             EXPECT_EQ(2, m.rowIndex);
             EXPECT_FLOAT_EQ(3.0f, m.cycles);
             EXPECT_EQ(5, m.uvChannelMask);
             EXPECT_FALSE(m.randomRow);
         }},
        {"VelocityModule",
         [](ParticleSystem& s) {
             VelocityModule& m = s.GetVelocityModule();
             m.SetEnabled(true);
             SetCurve(m.x, kMMCScalar, 1.0f);
             SetCurve(m.y, kMMCCurve, 2.0f);
             SetCurve(m.z, kMMCScalar, -3.0f);
             m.inWorldSpace = true;
         },
         [](ParticleSystem& s) {
             VelocityModule& m = s.GetVelocityModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.x, kMMCScalar, 1.0f, "x");
             ExpectCurve(m.y, kMMCCurve, 2.0f, "y");
             ExpectCurve(m.z, kMMCScalar, -3.0f, "z");
             EXPECT_TRUE(m.inWorldSpace);
         }},
        {"InheritVelocityModule",
         [](ParticleSystem& s) {
             InheritVelocityModule& m = s.GetInheritVelocityModule();
             m.SetEnabled(true);
             // The mode is set through its setter to 1, which is the current mode of the behaviour
             // tests and not the default one.
             m.SetMode(1);
             SetCurve(m.GetCurve(), kMMCCurve, 0.75f);
         },
         [](ParticleSystem& s) {
             InheritVelocityModule& m = s.GetInheritVelocityModule();
             EXPECT_TRUE(m.GetEnabled());
             EXPECT_EQ(1, m.GetMode());
             ExpectCurve(m.GetCurve(), kMMCCurve, 0.75f, "m_Curve");
         }},
        {"ForceModule",
         [](ParticleSystem& s) {
             ForceModule& m = s.GetForceModule();
             m.SetEnabled(true);
             SetCurve(m.x, kMMCScalar, 9.0f);
             SetCurve(m.y, kMMCTwoConstants, -9.0f);
             SetCurve(m.z, kMMCScalar, 0.5f);
             m.inWorldSpace = true;
             m.randomizePerFrame = true;
         },
         [](ParticleSystem& s) {
             ForceModule& m = s.GetForceModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.x, kMMCScalar, 9.0f, "x");
             ExpectCurve(m.y, kMMCTwoConstants, -9.0f, "y");
             ExpectCurve(m.z, kMMCScalar, 0.5f, "z");
             EXPECT_TRUE(m.inWorldSpace);
             EXPECT_TRUE(m.randomizePerFrame);
         }},
        {"ExternalForcesModule",
         [](ParticleSystem& s) {
             s.GetExternalForcesModule().SetEnabled(true);
             s.GetExternalForcesModule().multiplier = 2.5f;
         },
         [](ParticleSystem& s) {
             EXPECT_TRUE(s.GetExternalForcesModule().GetEnabled());
             EXPECT_FLOAT_EQ(2.5f, s.GetExternalForcesModule().multiplier);
         }},
        {"ClampVelocityModule",
         [](ParticleSystem& s) {
             ClampVelocityModule& m = s.GetClampVelocityModule();
             m.SetEnabled(true);
             SetCurve(m.x, kMMCScalar, 2.0f);
             SetCurve(m.y, kMMCScalar, 3.0f);
             SetCurve(m.z, kMMCCurve, 4.0f);
             SetCurve(m.magnitude, kMMCScalar, 5.0f);
             m.inWorldSpace = true;
             m.separateAxis = true;
             // A quarter is exactly representable and lies inside the allowed range of 0 to 1.
             m.dampen = 0.25f;
         },
         [](ParticleSystem& s) {
             ClampVelocityModule& m = s.GetClampVelocityModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.x, kMMCScalar, 2.0f, "x");
             ExpectCurve(m.y, kMMCScalar, 3.0f, "y");
             ExpectCurve(m.z, kMMCCurve, 4.0f, "z");
             ExpectCurve(m.magnitude, kMMCScalar, 5.0f, "magnitude");
             EXPECT_TRUE(m.inWorldSpace);
             EXPECT_TRUE(m.separateAxis);
             EXPECT_FLOAT_EQ(0.25f, m.dampen);
         }},
        {"SizeBySpeedModule",
         [](ParticleSystem& s) {
             SizeBySpeedModule& m = s.GetSizeBySpeedModule();
             m.SetEnabled(true);
             SetCurve(m.curve, kMMCScalar, 2.0f);
             SetCurve(m.z, kMMCScalar, 6.0f);
             // The lower end lies well below the upper one, so the rule that keeps the ends apart
             // does not change either of them.
             m.range = Vector2f(2.0f, 8.0f);
             m.separateAxes = true;
         },
         [](ParticleSystem& s) {
             SizeBySpeedModule& m = s.GetSizeBySpeedModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.curve, kMMCScalar, 2.0f, "curve");
             ExpectCurve(m.z, kMMCScalar, 6.0f, "z");
             EXPECT_EQ(Vector2f(2.0f, 8.0f), m.range);
             EXPECT_TRUE(m.separateAxes);
         }},
        {"RotationBySpeedModule",
         [](ParticleSystem& s) {
             RotationBySpeedModule& m = s.GetRotationBySpeedModule();
             m.SetEnabled(true);
             SetCurve(m.x, kMMCScalar, 1.5f);
             SetCurve(m.curve, kMMCTwoCurves, 2.5f);
             m.separateAxes = true;
             m.range = Vector2f(1.0f, 4.0f);
         },
         [](ParticleSystem& s) {
             RotationBySpeedModule& m = s.GetRotationBySpeedModule();
             EXPECT_TRUE(m.GetEnabled());
             ExpectCurve(m.x, kMMCScalar, 1.5f, "x");
             ExpectCurve(m.curve, kMMCTwoCurves, 2.5f, "curve");
             EXPECT_TRUE(m.separateAxes);
             EXPECT_EQ(Vector2f(1.0f, 4.0f), m.range);
         }},
        {"ColorBySpeedModule",
         [](ParticleSystem& s) {
             ColorBySpeedModule& m = s.GetColorBySpeedModule();
             m.SetEnabled(true);
             m.gradient.minMaxState = kMMGColor;
             m.gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
             m.range = Vector2f(0.5f, 3.0f);
         },
         [](ParticleSystem& s) {
             ColorBySpeedModule& m = s.GetColorBySpeedModule();
             EXPECT_TRUE(m.GetEnabled());
             EXPECT_EQ(kMMGColor, m.gradient.minMaxState);
             EXPECT_EQ(3, m.gradient.maxColor.b);
             EXPECT_EQ(Vector2f(0.5f, 3.0f), m.range);
         }},
        {"CollisionModule",
         [](ParticleSystem& s) {
             CollisionModule& m = s.GetCollisionModule();
             m.SetEnabled(true);
             m.type = 1;
             m.collisionMode = 1;
             SetCurve(m.m_Dampen, kMMCScalar, 0.5f);
             // Bounce may go up to 2, unlike dampen, which ends at 1. A value of 1.5 comes back
             // unchanged only if the two limits are not mixed up.
             SetCurve(m.m_Bounce, kMMCTwoConstants, 1.5f);
             SetCurve(m.m_EnergyLossOnCollision, kMMCScalar, 0.25f);
             // The lower kill speed has to stay at or below the upper one, or it would be lowered
             // on reading.
             m.minKillSpeed = 1.0f;
             m.maxKillSpeed = 50.0f;
             m.radiusScale = 0.5f;
             // A mask with some bits set and some clear shows more than the default, in which all
             // bits are set.
             m.collidesWith.m_Bits = 0x00F0u;
             m.maxCollisionShapes = 16;
             m.quality = 2;
             m.voxelSize = 0.125f;
             m.collisionMessages = true;
             // This flag and the next are on by default, so they are stored as off.
             m.collidesWithDynamic = false;
             m.interiorCollisions = false;
         },
         [](ParticleSystem& s) {
             CollisionModule& m = s.GetCollisionModule();
             EXPECT_TRUE(m.GetEnabled());
             EXPECT_EQ(1, m.type);
             EXPECT_EQ(1, m.collisionMode);
             ExpectCurve(m.m_Dampen, kMMCScalar, 0.5f, "m_Dampen");
             ExpectCurve(m.m_Bounce, kMMCTwoConstants, 1.5f, "m_Bounce");
             ExpectCurve(m.m_EnergyLossOnCollision, kMMCScalar, 0.25f, "m_EnergyLossOnCollision");
             EXPECT_FLOAT_EQ(1.0f, m.minKillSpeed);
             EXPECT_FLOAT_EQ(50.0f, m.maxKillSpeed);
             EXPECT_FLOAT_EQ(0.5f, m.radiusScale);
             EXPECT_EQ(0x00F0u, m.collidesWith.m_Bits);
             EXPECT_EQ(16, m.maxCollisionShapes);
             EXPECT_EQ(2, m.quality);
             EXPECT_FLOAT_EQ(0.125f, m.voxelSize);
             EXPECT_TRUE(m.collisionMessages);
             EXPECT_FALSE(m.collidesWithDynamic);
             EXPECT_FALSE(m.interiorCollisions);
         }},
        {"TriggerModule",
         [](ParticleSystem& s) {
             TriggerModule& m = s.GetTriggerModule();
             m.SetEnabled(true);
             m.inside = TriggerModule::kCallback;
             m.outside = TriggerModule::kKill;
             m.enter = TriggerModule::kCallback;
             m.exit = 7; // acts as ignore, kept as stored
             m.radiusScale = 3.0f;
         },
         [](ParticleSystem& s) {
             TriggerModule& m = s.GetTriggerModule();
             EXPECT_TRUE(m.GetEnabled());
             EXPECT_EQ(TriggerModule::kCallback, m.inside);
             EXPECT_EQ(TriggerModule::kKill, m.outside);
             EXPECT_EQ(TriggerModule::kCallback, m.enter);
             EXPECT_EQ(7, m.exit);
             EXPECT_FLOAT_EQ(3.0f, m.radiusScale);
         }},
        {"SubModule", [](ParticleSystem& s) { s.GetSubModule().SetEnabled(true); },
         [](ParticleSystem& s) { EXPECT_TRUE(s.GetSubModule().GetEnabled()); }},
    };
}
} // namespace

class ParticleModuleStoredFormTest : public ParticleTest
{
};

// Runs the case list in two ways, first with all modules changed in one system and then with one
// module at a time. The first catches a layout that has slipped, the second a setting that depends
// on another module being changed as well.
TEST_F(ParticleModuleStoredFormTest, EveryModuleSettingComesBackThroughEveryReader)
{
    const std::vector<ModuleCase> cases = NonDefaultModules();
    // All modules changed at once: a field one module forgets to write shifts every module after it.
    ParticleSystem& source = NewSystem();
    for (const ModuleCase& c : cases)
        c.set(source);
    TypeTree tree;
    // The tree describes the layout and not the values, so the one made from this system also
    // serves the records of the systems created further down.
    GenerateTypeTree(source, tree);
    for (ReaderKind kind : kEveryReader)
    {
        SCOPED_TRACE(ReaderName(kind));
        // The bytes have to be written in the order the reader expects, so the record is made anew
        // for each kind.
        dynamic_array<uint8_t> bytes = WriteObject(source, IsSwapped(kind));
        ParticleSystem& copy = NewSystem();
        ReadObject(kind, bytes, tree, copy);
        for (const ModuleCase& c : cases)
        {
            SCOPED_TRACE(c.module);
            c.check(copy);
        }
        // The modules before them still read right.
        EXPECT_EQ(source.GetMaxNumParticles(), copy.GetMaxNumParticles());
        // Settings of the system itself are compared too, which shows that the rest of the record
        // was not disturbed by the changed modules.
        EXPECT_FLOAT_EQ(source.GetEmissionRate(), copy.GetEmissionRate());
    }
    // One module at a time, the others at their defaults.
    for (const ModuleCase& c : cases)
    {
        SCOPED_TRACE(c.module);
        ParticleSystem& one = NewSystem();
        c.set(one);
        dynamic_array<uint8_t> bytes = WriteObject(one, false);
        ParticleSystem& copy = NewSystem();
        // One reader is enough here, as all four were covered with the full set above.
        ReadObject(kSafe, bytes, tree, copy);
        c.check(copy);
    }
}

// These defaults also decide what a system gets for any field its record lacks, as the upgrade
// test shows for bounce. A changed default therefore alters what older records turn into.
TEST_F(ParticleModuleStoredFormTest, NewModulesHoldTheirDefaults)
{
    ParticleSystem& s = NewSystem();
    const ShapeModule& shape = s.GetShapeModule();
    EXPECT_FALSE(shape.GetEnabled());
    EXPECT_EQ(ShapeModule::kCone, shape.type);
    EXPECT_FLOAT_EQ(1.0f, shape.radius);
    EXPECT_FLOAT_EQ(25.0f, shape.angle);
    EXPECT_FLOAT_EQ(5.0f, shape.length);
    EXPECT_FLOAT_EQ(360.0f, shape.arc);
    EXPECT_TRUE(shape.m_UseMeshColors);
    EXPECT_FALSE(shape.randomDirection);

    ExpectCurve(s.GetSizeModule().curve, kMMCCurve, 1.0f, "size");
    ExpectCurve(s.GetSizeBySpeedModule().z, kMMCCurve, 1.0f, "size by speed");
    EXPECT_EQ(Vector2f(0.0f, 1.0f), s.GetSizeBySpeedModule().range);
    // A quarter of pi, which is 45 degrees a second in radians.
    ExpectCurve(s.GetRotationModule().curve, kMMCScalar, 0.7853982f, "rotation");
    ExpectCurve(s.GetRotationModule().x, kMMCScalar, 0.0f, "rotation x");
    ExpectCurve(s.GetRotationBySpeedModule().curve, kMMCScalar, 0.7853982f, "rotation by speed");
    EXPECT_EQ(kMMGGradient, s.GetColorModule().gradient.minMaxState);
    EXPECT_EQ(kMMGGradient, s.GetColorBySpeedModule().gradient.minMaxState);
    EXPECT_EQ(Vector2f(0.0f, 1.0f), s.GetColorBySpeedModule().range);

    UVModule& uv = s.GetUVModule();
    // The scalar stays just below 1 so that the last moment of life still falls on the last tile:
    // with four tiles 0.9999 * 4 = 3.9996, which rounds down to 3. With 1 it would be 4, one past
    // the end.
    ExpectCurve(uv.frameOverTime, kMMCCurve, 0.9999f, "frameOverTime");
    // The sheet runs once over the life: the curve rises from 0 to the last frame.
    EXPECT_NEAR(0.0f, Evaluate(uv.frameOverTime, 0.0f, 0.5f), 1e-4f);
    // Halfway along a straight rise the value is half the scalar. The tolerance is wider here than
    // at the ends, where a key gives the value directly.
    EXPECT_NEAR(0.5f * 0.9999f, Evaluate(uv.frameOverTime, 0.5f, 0.5f), 1e-3f);
    EXPECT_NEAR(0.9999f, Evaluate(uv.frameOverTime, 1.0f, 0.5f), 1e-4f);
    ExpectCurve(uv.startFrame, kMMCScalar, 0.0f, "startFrame");
    EXPECT_EQ(1, uv.tilesX);
    EXPECT_EQ(1, uv.tilesY);
    EXPECT_FLOAT_EQ(1.0f, uv.cycles);
    // -1 has all bits set, so no channel is masked out.
    EXPECT_EQ(-1, uv.uvChannelMask);
    EXPECT_TRUE(uv.randomRow);

    ExpectCurve(s.GetVelocityModule().y, kMMCScalar, 0.0f, "velocity");
    ExpectCurve(s.GetForceModule().z, kMMCScalar, 0.0f, "force");
    EXPECT_FLOAT_EQ(1.0f, s.GetExternalForcesModule().multiplier);
    // The limit starts at speed 1 with full dampen, so a module that is merely enabled holds
    // particles to that speed.
    ExpectCurve(s.GetClampVelocityModule().magnitude, kMMCScalar, 1.0f, "limit");
    EXPECT_FLOAT_EQ(1.0f, s.GetClampVelocityModule().dampen);
    ExpectCurve(s.GetInheritVelocityModule().GetCurve(), kMMCScalar, 0.0f, "inherit");

    CollisionModule& collision = s.GetCollisionModule();
    ExpectCurve(collision.m_Dampen, kMMCScalar, 0.0f, "dampen");
    ExpectCurve(collision.m_Bounce, kMMCScalar, 1.0f, "bounce");
    EXPECT_FLOAT_EQ(10000.0f, collision.maxKillSpeed);
    EXPECT_FLOAT_EQ(1.0f, collision.radiusScale);
    EXPECT_EQ(0xFFFFFFFFu, collision.collidesWith.m_Bits);
    EXPECT_EQ(256, collision.maxCollisionShapes);
    EXPECT_FLOAT_EQ(0.5f, collision.voxelSize);
    EXPECT_TRUE(collision.collidesWithDynamic);
    EXPECT_TRUE(collision.interiorCollisions);
    // The actions do not share one default: inside kills, while exit ignores.
    EXPECT_EQ(TriggerModule::kKill, s.GetTriggerModule().inside);
    EXPECT_EQ(TriggerModule::kIgnore, s.GetTriggerModule().exit);
    // The getters return different types, so each address is cast to the common base to fit into
    // one list.
    for (const ParticleSystemModule* m : {(const ParticleSystemModule*)&s.GetSizeModule(), (const ParticleSystemModule*)&s.GetUVModule(),
                                          (const ParticleSystemModule*)&s.GetCollisionModule(), (const ParticleSystemModule*)&s.GetSubModule()})
        EXPECT_FALSE(m->GetEnabled());
}

// Looks at the description of the record and not at its values. The safe reader finds fields
// through this description, so a changed name, type or version would affect how existing records
// are read.
TEST_F(ParticleModuleStoredFormTest, RecordsCarryTheirVersionsTypesAndFlags)
{
    ParticleSystem& s = NewSystem();
    TypeTree tree;
    GenerateTypeTree(s, tree);
    const TypeTreeIterator root = tree.Root();
    // The versions tell the reader which upgrades a record needs. Shape records of version 1 and
    // collision records below version 3 are converted, so these numbers have to match the current
    // layout.
    EXPECT_EQ(2, Child(root, "ShapeModule").GetNode()->m_Version);
    EXPECT_EQ(3, Child(root, "CollisionModule").GetNode()->m_Version);
    // References are described by the type they point to, one check for each kind of target the
    // modules use.
    EXPECT_STREQ("PPtr<Mesh>", Child(Child(root, "ShapeModule"), "m_Mesh").Type().c_str());
    EXPECT_STREQ("PPtr<SkinnedMeshRenderer>", Child(Child(root, "ShapeModule"), "m_SkinnedMeshRenderer").Type().c_str());
    EXPECT_STREQ("PPtr<Transform>", Child(Child(root, "CollisionModule"), "plane5").Type().c_str());
    EXPECT_STREQ("PPtr<ParticleSystem>", Child(Child(root, "SubModule"), "subEmitterDeath1").Type().c_str());
    // The layer mask is a record of its own with its own version, separate from that of the module
    // around it.
    const TypeTreeIterator layers = Child(Child(root, "CollisionModule"), "collidesWith");
    EXPECT_STREQ("BitField", layers.Type().c_str());
    EXPECT_EQ(2, layers.GetNode()->m_Version);
    EXPECT_FALSE(Child(layers, "m_Bits").IsNull());
    for (const char* module : {"SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule"})
    {
        const TypeTreeIterator range = Child(Child(root, module), "range");
        // Stops the test when the field is absent, since the lines below look into its node.
        ASSERT_FALSE(range.IsNull()) << module;
        EXPECT_STREQ("Vector2f", range.Type().c_str()) << module;
        // Tests the one bit through a mask, so other flags on the field may change without failing
        // here.
        EXPECT_NE(0u, range.GetNode()->m_MetaFlag & 0x200000u) << module;
    }
    // Four bytes is the size of a float. The cycle count holds whole numbers but is still stored
    // as one.
    EXPECT_EQ(4, Child(Child(root, "UVModule"), "cycles").GetNode()->m_ByteSize);
    EXPECT_EQ(4, Child(Child(root, "ExternalForcesModule"), "multiplier").GetNode()->m_ByteSize);
}

// Writes values that break the rules and expects the reader to bring them back into range. Each
// case pairs the bad values with the result, and the result is checked on the copy and not on the
// system that was written.
TEST_F(ParticleModuleStoredFormTest, StoredValuesOutsideTheirRangesReadBackWithinThem)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem&)> set;
        std::function<void(ParticleSystem&)> check;
    };
    const Case cases[] = {
        {"shape",
         [](ParticleSystem& s) {
             ShapeModule& m = s.GetShapeModule();
             // An unknown shape above the range becomes the highest type, 14, and a negative
             // placement mode becomes 0.
             m.type = 99;
             m.placementMode = -4;
             m.angle = 120.0f;
             // NaN compares false with any number, so a clamp written carelessly would let it
             // through. It has to end up at the lower bound, 0.
             m.arc = NAN;
             // The radius has a lower bound of 0.01 and not 0, whereas length and box sizes may be
             // 0.
             m.radius = 0.0f;
             m.length = -2.0f;
             m.boxY = -1.0f;
         },
         [](ParticleSystem& s) {
             const ShapeModule& m = s.GetShapeModule();
             EXPECT_EQ(14, m.type);
             EXPECT_EQ(0, m.placementMode);
             EXPECT_FLOAT_EQ(90.0f, m.angle);
             EXPECT_FLOAT_EQ(0.0f, m.arc);
             EXPECT_FLOAT_EQ(0.01f, m.radius);
             EXPECT_FLOAT_EQ(0.0f, m.length);
             EXPECT_FLOAT_EQ(0.0f, m.boxY);
         }},
        {"texture sheet",
         [](ParticleSystem& s) {
             UVModule& m = s.GetUVModule();
             m.animationType = 5;
             m.tilesX = 0;
             m.tilesY = -3;
             // The row is valid only in relation to the row count. tilesY is raised from -3 to 1
             // first, which leaves row 0 as the only one, so 4 becomes 0.
             m.rowIndex = 4;
             // 2.7 is cut to 2 and not rounded to 3. The next case stores 0.4, which must not be
             // cut down to 0 and comes back as 1.
             m.cycles = 2.7f;
             m.frameOverTime.SetScalar(1.5f);
             m.startFrame.SetScalar(-1.0f);
         },
         [](ParticleSystem& s) {
             UVModule& m = s.GetUVModule();
             EXPECT_EQ(1, m.animationType);
             EXPECT_EQ(1, m.tilesX);
             EXPECT_EQ(1, m.tilesY);
             EXPECT_EQ(0, m.rowIndex);
             EXPECT_FLOAT_EQ(2.0f, m.cycles);
             EXPECT_FLOAT_EQ(0.9999f, m.frameOverTime.GetScalar());
             EXPECT_FLOAT_EQ(0.0f, m.startFrame.GetScalar());
         }},
        {"texture sheet cycles below one",
         [](ParticleSystem& s) { s.GetUVModule().cycles = 0.4f; },
         [](ParticleSystem& s) { EXPECT_FLOAT_EQ(1.0f, s.GetUVModule().cycles); }},
        {"limit velocity",
         [](ParticleSystem& s) {
             ClampVelocityModule& m = s.GetClampVelocityModule();
             m.dampen = 3.0f;
             m.x.SetScalar(-2.0f);
             // Limits are speeds, so a negative scalar is raised to 0, both for a single axis and
             // for the magnitude.
             m.magnitude.SetScalar(-0.5f);
         },
         [](ParticleSystem& s) {
             ClampVelocityModule& m = s.GetClampVelocityModule();
             EXPECT_FLOAT_EQ(1.0f, m.dampen);
             EXPECT_FLOAT_EQ(0.0f, m.x.GetScalar());
             EXPECT_FLOAT_EQ(0.0f, m.magnitude.GetScalar());
         }},
        {"inherit velocity",
         [](ParticleSystem& s) { s.GetInheritVelocityModule().GetCurve().SetScalar(-1e9f); },
         [](ParticleSystem& s) { EXPECT_FLOAT_EQ(-100000.0f, s.GetInheritVelocityModule().GetCurve().GetScalar()); }},
        {"speed ranges of equal ends",
         [](ParticleSystem& s) {
             // The ends must differ, because the speed is divided by their distance. For size and
             // colour the lower end gives way, from 5 to 4.999.
             s.GetSizeBySpeedModule().range = Vector2f(5.0f, 5.0f);
             s.GetColorBySpeedModule().range = Vector2f(5.0f, 5.0f);
             // Here the ends are reversed, and for rotation the upper end is the one that moves:
             // the lower stays at 3 and the upper becomes 3.001.
             s.GetRotationBySpeedModule().range = Vector2f(3.0f, 2.0f);
         },
         [](ParticleSystem& s) {
             EXPECT_FLOAT_EQ(4.999f, s.GetSizeBySpeedModule().range.x);
             EXPECT_FLOAT_EQ(4.999f, s.GetColorBySpeedModule().range.x);
             EXPECT_FLOAT_EQ(3.0f, s.GetRotationBySpeedModule().range.x);
             EXPECT_FLOAT_EQ(3.001f, s.GetRotationBySpeedModule().range.y);
         }},
        {"speed ranges with a NaN end",
         [](ParticleSystem& s) {
             // One NaN end discards the whole range, including the valid end, and puts the default
             // of 0 to 1 in its place.
             s.GetSizeBySpeedModule().range = Vector2f(NAN, 2.0f);
             s.GetRotationBySpeedModule().range = Vector2f(1.0f, NAN);
         },
         [](ParticleSystem& s) {
             EXPECT_EQ(Vector2f(0.0f, 1.0f), s.GetSizeBySpeedModule().range);
             EXPECT_EQ(Vector2f(0.0f, 1.0f), s.GetRotationBySpeedModule().range);
         }},
        {"collision kill speeds of NaN",
         [](ParticleSystem& s) {
             s.GetCollisionModule().minKillSpeed = NAN;
             s.GetCollisionModule().maxKillSpeed = NAN;
         },
         [](ParticleSystem& s) {
             EXPECT_FLOAT_EQ(0.0f, s.GetCollisionModule().minKillSpeed);
             EXPECT_FLOAT_EQ(0.0f, s.GetCollisionModule().maxKillSpeed);
         }},
        {"collision",
         [](ParticleSystem& s) {
             CollisionModule& m = s.GetCollisionModule();
             // Three neighbouring curves with three results: dampen 2 is lowered to 1, bounce 5 to
             // 2, and a negative energy loss is raised to 0.
             m.m_Dampen.SetScalar(2.0f);
             m.m_Bounce.SetScalar(5.0f);
             m.m_EnergyLossOnCollision.SetScalar(-1.0f);
             m.maxKillSpeed = -5.0f;
             // The upper speed of -5 is raised to 0 first, and the lower speed of 3 is then
             // brought down to it. In the opposite order the lower one would be compared with -5.
             m.minKillSpeed = 3.0f;
             m.maxCollisionShapes = -1;
             m.radiusScale = 0.0f;
         },
         [](ParticleSystem& s) {
             CollisionModule& m = s.GetCollisionModule();
             EXPECT_FLOAT_EQ(1.0f, m.m_Dampen.GetScalar());
             EXPECT_FLOAT_EQ(2.0f, m.m_Bounce.GetScalar());
             EXPECT_FLOAT_EQ(0.0f, m.m_EnergyLossOnCollision.GetScalar());
             EXPECT_FLOAT_EQ(0.0f, m.maxKillSpeed);
             EXPECT_FLOAT_EQ(0.0f, m.minKillSpeed);
             EXPECT_EQ(0, m.maxCollisionShapes);
             EXPECT_FLOAT_EQ(0.01f, m.radiusScale);
         }},
        {"trigger",
         [](ParticleSystem& s) {
             s.GetTriggerModule().radiusScale = NAN;
             // Unlike the shape type, an unknown trigger action is not clamped, so storing the
             // system again does not lose it.
             s.GetTriggerModule().inside = -3;
         },
         [](ParticleSystem& s) {
             EXPECT_FLOAT_EQ(0.01f, s.GetTriggerModule().radiusScale);
             EXPECT_EQ(-3, s.GetTriggerModule().inside) << "actions are kept as stored";
         }},
    };
    TypeTree tree;
    GenerateTypeTree(NewSystem(), tree);
    // Two kinds are enough to cover both ways of reading and both byte orders once.
    for (const Case& c : cases)
        for (ReaderKind kind : {kStreamed, kSafeSwapped})
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(ReaderName(kind));
            ParticleSystem& source = NewSystem();
            c.set(source);
            dynamic_array<uint8_t> bytes = WriteObject(source, IsSwapped(kind));
            ParticleSystem& copy = NewSystem();
            ReadObject(kind, bytes, tree, copy);
            c.check(copy);
        }
}

namespace
{
// Older module forms as they were stored, inside an otherwise empty system record.
struct OldShapeModule
{
    // The version is a member and not a constant, so a case can store the same fields under
    // another version number.
    int version = 1;
    int type = 4;
    static const char* GetTypeString() { return "ShapeModule"; }
    // The same function writes the bytes and describes them in the type tree, which keeps the two
    // in step. The order of the calls is the stored order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Stored as enabled because the default is disabled. An enabled module after the read
        // proves that the record was found by its name.
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        // The flag takes one byte, so padding has to follow before the next four-byte field.
        transfer.Align();
        transfer.SetVersion(version);
        transfer.Transfer(type, "type");
    }
};

struct OldCollisionModule
{
    int version = 1;
    int type = 0;
    int collisionMode = 0;
    // None of these four values equals the current default, so a stored value and a default left
    // in place can be told apart.
    float dampen = 0.3f, bounce = 0.6f, loss = 0.1f, radiusScale = 0.5f;
    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.SetVersion(version);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        // The first form stored these as plain floats, where the current module has curves. From
        // version 2 on they are left out here, and the module keeps its default scalars: 0 for
        // dampen, 1 for bounce and 0 for energy loss.
        if (version <= 1)
        {
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            transfer.Transfer(loss, "energyLossOnCollision");
        }
        transfer.Transfer(radiusScale, "radiusScale");
    }
};

struct OldModulesSystem
{
    // The type and field names match those of the real system, which is how the reader connects
    // this short record with it. Modules that do not appear here are not stored at all.
    OldShapeModule shape;
    OldCollisionModule collision;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The system's own version is the same in all cases, so differences in the results come
        // from the module versions.
        transfer.SetVersion(4);
        transfer.Transfer(shape, "ShapeModule");
        transfer.Transfer(collision, "CollisionModule");
    }
};
} // namespace

TEST_F(ParticleModuleStoredFormTest, OlderShapeAndCollisionFormsAreUpgraded)
{
    struct Case
    {
        const char* what;
        int shapeVersion, shapeType;
        int collisionVersion, collisionType, collisionMode;
        // True for a version 1 cone alone. A version 1 box does not get a random direction, and
        // neither does a version 2 cone, whose record simply lacks the field.
        bool expectRandomDirection;
        // The radius scale of 0.5 is replaced by 0.01 when the collision form is older than
        // version 3, the type is 1 and the mode is 0. Plane collision, 2D mode and the current
        // version each keep the stored 0.5.
        float expectDampen, expectBounce, expectLoss, expectRadiusScale;
    };
    const Case cases[] = {
        {"first forms, cone, planes", 1, 4, 1, 0, 0, true, 0.3f, 0.6f, 0.1f, 0.5f},
        {"first shape form, box; world 3D collision", 1, 5, 1, 1, 0, false, 0.3f, 0.6f, 0.1f, 0.01f},
        {"second collision form, world 3D", 2, 4, 2, 1, 0, false, 0.0f, 1.0f, 0.0f, 0.01f},
        {"second collision form, world 2D keeps its scale", 2, 4, 2, 1, 1, false, 0.0f, 1.0f, 0.0f, 0.5f},
        {"current collision form", 2, 4, 3, 1, 0, false, 0.0f, 1.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(swap);
            OldModulesSystem stored;
            stored.shape.version = c.shapeVersion;
            stored.shape.type = c.shapeType;
            stored.collision.version = c.collisionVersion;
            stored.collision.type = c.collisionType;
            stored.collision.collisionMode = c.collisionMode;
            dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, swap);
            TypeTree tree;
            // The tree comes from the old form and not from a current system, since it has to
            // describe the bytes as they were written.
            SafeReadTest::StoredTree(stored, tree);
            ParticleSystem& system = NewSystem();
            // Only the safe readers are used, because they match fields by name. A streamed read
            // expects the current layout byte for byte and could not make sense of this one.
            ReadObject(swap ? kSafeSwapped : kSafe, bytes, tree, system);
            const ShapeModule& shape = system.GetShapeModule();
            EXPECT_TRUE(shape.GetEnabled());
            EXPECT_EQ(c.shapeType, shape.type);
            EXPECT_EQ(c.expectRandomDirection, shape.randomDirection);
            CollisionModule& collision = system.GetCollisionModule();
            EXPECT_TRUE(collision.GetEnabled());
            // The old plain number ends up as the scalar of the curve that replaced it.
            EXPECT_FLOAT_EQ(c.expectDampen, collision.m_Dampen.GetScalar());
            EXPECT_FLOAT_EQ(c.expectBounce, collision.m_Bounce.GetScalar());
            EXPECT_FLOAT_EQ(c.expectLoss, collision.m_EnergyLossOnCollision.GetScalar());
            EXPECT_FLOAT_EQ(c.expectRadiusScale, collision.radiusScale);
        }
}

// Reads records that end too early. What matters is not which settings arrive but that the rules
// hold for whatever mixture of stored and default values is left, and that such a system can still
// run.
TEST_F(ParticleModuleStoredFormTest, CutModuleRecordsLeaveSettingsWithinTheirRules)
{
    ParticleSystem& source = NewSystem();
    for (const ModuleCase& c : NonDefaultModules())
        c.set(source);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    const dynamic_array<uint8_t> whole = WriteObject(source, false);
    // Cuts spread over the module records, which make up most of the record's tail.
    for (size_t step = 1; step < 16; ++step)
        for (ReaderKind kind : kEveryReader)
        {
            // The cut lies between one and fifteen sixteenths of the record, so at least part of
            // it is always missing. It may fall inside a field as well as between two.
            const size_t cut = whole.size() * step / 16;
            SCOPED_TRACE(cut);
            SCOPED_TRACE(ReaderName(kind));
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            bytes.assign(whole.begin(), whole.begin() + cut);
            if (IsSwapped(kind))
                bytes = [&] {
                    // The swapped readers need bytes in the other order, so the native copy is
                    // replaced by a swapped record cut at the same length. Shrinking keeps the
                    // bytes in front of the cut.
                    dynamic_array<uint8_t> swapped = WriteObject(source, true);
                    swapped.resize_uninitialized(cut);
                    return swapped;
                }();
            ParticleSystem& copy = NewSystem();
            ReadObject(kind, bytes, tree, copy);
            const ShapeModule& shape = copy.GetShapeModule();
            // The type is used to choose a shape, so it must be in range even when the read
            // stopped before or inside it.
            EXPECT_GE(shape.type, 0);
            EXPECT_LE(shape.type, 14);
            EXPECT_GE(shape.radius, 0.01f);
            UVModule& uv = copy.GetUVModule();
            EXPECT_GE(uv.tilesX, 1);
            EXPECT_GE(uv.tilesY, 1);
            EXPECT_GE(uv.cycles, 1.0f);
            EXPECT_GE(uv.rowIndex, 0);
            // The row and the row count are separate fields, and a cut can fall between them.
            // Their relation has to hold after the read all the same.
            EXPECT_LT(uv.rowIndex, uv.tilesY);
            EXPECT_GE(copy.GetCollisionModule().radiusScale, 0.01f);
            EXPECT_LE(copy.GetCollisionModule().minKillSpeed, copy.GetCollisionModule().maxKillSpeed);
            EXPECT_GE(copy.GetTriggerModule().radiusScale, 0.01f);
            // The comparison is strict, because equal ends would leave the speed mapping without a
            // width to divide by.
            EXPECT_LT(copy.GetSizeBySpeedModule().range.x, copy.GetSizeBySpeedModule().range.y);
            // Caps the particle count, so that playing the 60 systems made by this test stays
            // cheap whatever count was read.
            copy.SetMaxNumParticles(std::min(copy.GetMaxNumParticles(), 2000));
            copy.Play();
        }
    // All the copies run together for ten frames of 0.1 seconds. No values are checked afterwards,
    // as the point is that updating them gets to the end without a crash.
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
}
