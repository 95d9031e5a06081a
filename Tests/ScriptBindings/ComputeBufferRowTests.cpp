// The compute buffer rows from C# (Tests/ScriptBindings/Managed/ComputeBufferChecks.cs), over a
// device that keeps each buffer's bytes as a GPU would, so that reads fill the script's arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace ComputeBufferRowTests
{
// Keeps each compute buffer as a byte vector under its ID, so that bytes copied in by a set call
// can be copied back out to the script's array by a get call. The fixture type gives each case a
// device of this class, and the one case compares a C# check's whole report, then asks the device
// what is still alive. A buffer has to be created before its data calls, which look it up by ID.
class BufferMemoryDevice : public RecordingGfxDevice
{
public:
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t) override
    {
        m_Buffers[id.m_ID].assign(count * stride, 0);
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { m_Buffers.erase(id.m_ID); }
    // The sizes are the buffer's clamped ones: a size past the buffer would be the engine's fault.
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override
    {
        // at() throws for an ID not created or already destroyed; operator[] would quietly add an
        // empty buffer and throw LiveBuffers off.
        std::vector<uint8_t>& bytes = m_Buffers.at(id.m_ID);
        // A failed ASSERT returns from this void function, so the copy below cannot run past the
        // vector.
        ASSERT_LE(size, bytes.size());
        std::memcpy(bytes.data(), data, size);
    }
    void GetComputeBufferData(ComputeBufferID id, void* dest, size_t size) override
    {
        const std::vector<uint8_t>& bytes = m_Buffers.at(id.m_ID);
        ASSERT_LE(size, bytes.size());
        std::memcpy(dest, bytes.data(), size);
    }
    size_t LiveBuffers() const { return m_Buffers.size(); }

private:
    std::map<uint32_t, std::vector<uint8_t> > m_Buffers;
};

typedef GraphicsBindingTestOn<BufferMemoryDevice> ComputeBufferRowTest;
} // namespace ComputeBufferRowTests

using namespace ComputeBufferRowTests;

TEST_F(ComputeBufferRowTest, ArraysMoveTheirOwnBytesAndRefuseReferences)
{
    const char* const refused =
        "ArgumentException 'ComputeBuffer.%s: the array's elements must be plain values without references'";
    char setRefused[200], getRefused[200];
    snprintf(setRefused, sizeof(setRefused), refused, "SetData");
    snprintf(getRefused, sizeof(getRefused), refused, "GetData");
    // Sixteen bools clear four words, so an element counts as one byte; at four bytes each they
    // would clear sixteen words.
    EXPECT_EQ(std::string("guard bytes changed by GetData(bool[64]): 0\n"
                          "flags read: 64\n"
                          "collected: True\n"
                          "buffer words SetData(bool[16]) cleared: 4\n"
                          "guard bytes changed by SetData(bool[16]): 0\n"
                          "floats back: 1 2 3 4 5 6 7 8 0 0\n"
                          "SetData(struct with a string): ") +
                  setRefused + "\nGetData(struct with a string): " + getRefused +
                  "\nGetData(empty): ok\n"
                  "GetData after Release: NullReferenceException 'GetRef'\n"
                  "collected again: True",
              Check("ComputeBufferChecks", "ArraysMoveTheirOwnBytes"));
    // Zero only if each buffer the check created has also reached DestroyComputeBuffer, whether
    // released or collected.
    EXPECT_EQ(0u, m_Device.LiveBuffers());
}
