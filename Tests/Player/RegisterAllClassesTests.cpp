#include <gtest/gtest.h>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/ObjectModel/Objects/ClassTable.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Tests/Support/EngineProcess.h"

// Whatever the core list and the modules register must agree with the class table: IDs, names,
// bases and flags are part of the data format.
TEST(RegisterAllClasses, RegisteredClassesAgreeWithTheClassTable)
{
    // Loading the modules runs the start-up table, so the runtime is started and cleaned up whole:
    // a table left run would keep a later start-up in this process from making its objects again.
    if (!TestSupport::EngineFreeToStartAndCleanUp())
        GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
    RuntimeInitialize();
    RegisterAllClasses();
    Object::InitializeAllClasses();

    const int core[] = {1, 2, 3, 4, 224, 6, 8, 9, 18, 49, 78, 98, 147, 150, 130, 142, 290, 115, 116, 212, 213, 215, 220, 258};
    for (int classID : core)
        EXPECT_TRUE(Object::IsClassIDRegistered(classID)) << classID;
    EXPECT_TRUE(Object::IsClassIDRegistered(0));
    // The occlusion module's class step registers the scene settings; the portal and area are core.
    for (int classID : {29, 41, 192})
        EXPECT_TRUE(Object::IsClassIDRegistered(classID)) << classID;
    // The animation module's class step builds the animation core's hash and muscle tables.
    EXPECT_TRUE(IsAnimationCoreInitialized());
    EXPECT_EQ(trelim::animation::FindMuscleIndex(trelim::HashKeyString("Jaw Close")), 58);
    // ... the old controller layer names, and blend-tree leaves take their lengths from clip assets.
    const AllowNameConversions::OldNames* oldLayerNames =
        GetAllowNameConversions(GetGlobalAllowNameConversions(), "ControllerConstant", "m_LayerArray");
    ASSERT_NE(oldLayerNames, nullptr);
    EXPECT_TRUE(IsNameConversionAllowed(oldLayerNames, "m_HumanLayerArray"));
    EXPECT_NE(trelim::animation::GetBlendTreeClipConstantFunction(), nullptr);
    // ... and the avatar.
    EXPECT_TRUE(Object::IsClassIDRegistered(90));
    // The text rendering module's class step registers the font.
    EXPECT_TRUE(Object::IsClassIDRegistered(128));
    // The canvas UI module's class step registers the canvas renderer, the canvas and the canvas group.
    for (int classID : {222, 223, 225})
        EXPECT_TRUE(Object::IsClassIDRegistered(classID)) << classID;

    for (int classID = 1; classID < Object::ms_MaxClassID; ++classID)
    {
        RTTI* rtti = Object::ClassIDToRTTI(classID);
        if (rtti == nullptr)
            continue;
        SCOPED_TRACE(classID);
        const ClassTableEntry* entry = FindClassTableEntry(classID);
        ASSERT_NE(nullptr, entry);
        EXPECT_STREQ(entry->name, rtti->className);
        EXPECT_EQ(entry->baseClassID, Object::GetSuperClassID(classID));
        EXPECT_EQ(entry->isAbstract, rtti->isAbstract);
        EXPECT_EQ(entry->isSealed, rtti->isSealed);
        EXPECT_EQ(classID, Object::StringToClassID(entry->name));
        EXPECT_EQ(entry->isAbstract, rtti->factory == nullptr);
    }
    Object::CleanupAllClasses();
    RuntimeCleanup();
}
