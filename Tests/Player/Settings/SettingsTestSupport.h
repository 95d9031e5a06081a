#pragma once
// Shared by the settings-manager tests: a fixture that registers the class table with the
// player's settings managers, byte helpers for golden data, and the three ways a manager is read
// (streamed in either byte order, tolerantly through a stored type tree).
#include <gtest/gtest.h>

#include <ctype.h>

#include <string>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace SettingsTest
{
inline dynamic_array<uint8_t> FromHex(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (!isspace((unsigned char)c))
            digits += c;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(digits.size() / 2);
    HexStringToBytes(digits.c_str(), bytes.size(), bytes.data());
    return bytes;
}

inline std::string ToHex(const dynamic_array<uint8_t>& bytes)
{
    std::string hex = BytesToHexString(bytes.data(), bytes.size());
    for (char& c : hex)
        c = (char)tolower((unsigned char)c);
    return hex;
}

inline std::string Compact(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!isspace((unsigned char)c))
            out += (char)tolower((unsigned char)c);
    return out;
}

template<bool kSwap>
dynamic_array<uint8_t> WriteBytes(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    object.VirtualRedirectTransfer(write);
    write.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<bool kSwap>
void ReadBytes(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(const_cast<dynamic_array<uint8_t>&>(bytes));
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
}

// Writes a stored layout (a struct with a Transfer of its own, root "Base") and reads it into
// the manager through the tolerant reader with that layout's tree.
template<class Stored>
void ReadTolerantly(Object& object, Stored& stored)
{
    TypeTree tree;
    GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags);
    read.InitRead(source);
    object.VirtualRedirectTransfer(read);
}

// The class table with the manager bases and the player's settings managers registered.
class SettingsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_PlayerSettings();
        RegisterClass_GraphicsSettings();
        RegisterClass_TimeManager();
        RegisterClass_BuildSettings();
        RegisterClass_QualitySettings();
        RegisterClass_RuntimeInitializeOnLoadManager();
        RegisterWholeClassTableForTests();
        ManagerContextInitializeClasses();
    }
    void TearDown() override
    {
        for (Object* object : m_Created)
            DestroySingleObject(object);
        m_Created.clear();
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        ManagerContextInitializeClasses();
    }

    // A manager as the factory makes it, reset to its defaults.
    template<class T>
    T* Create()
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        m_Created.push_back(object);
        return object;
    }

    std::vector<Object*> m_Created;
};
} // namespace SettingsTest
