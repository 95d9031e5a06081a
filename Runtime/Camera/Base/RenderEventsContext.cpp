/*
 * Keeps one list of reference-counted command buffers per event and runs the buffers of an event
 * through a table of functions shared by all contexts. Adding an entry takes a reference and
 * removing it drops one, while the destructor frees only the lists. Flattening fills the
 * render-node queue that executing later reads, so it has to come first for the same event.
 * Invalid event numbers and missing functions make a call do nothing.
 */
#include "Runtime/Camera/Base/RenderEventsContext.h"

#include <new>

namespace
{
// Not owned: the table must outlive its installation, since every pass reads through this pointer.
const CommandBufferRunFunctions* gCommandBufferRunFunctions = nullptr;

// The lists need a memory label when constructed, so a raw block is filled with placement new. A
// count of 0 or less gives null, which pairs with an event count of 0.
RenderEventsContext::CommandBufferList* AllocateEventLists(int count)
{
    if (count <= 0)
        return nullptr;
    RenderEventsContext::CommandBufferList* lists = static_cast<RenderEventsContext::CommandBufferList*>(
        OSTRA_MALLOC(kMemRenderer, sizeof(RenderEventsContext::CommandBufferList) * (size_t)count));
    for (int i = 0; i < count; ++i)
        new (lists + i) RenderEventsContext::CommandBufferList(kMemRenderer);
    return lists;
}

// Lets GetCommandBuffers return a reference for an invalid event too.
const RenderEventsContext::CommandBufferList& EmptyCommandBufferList()
{
    static const RenderEventsContext::CommandBufferList empty(kMemRenderer);
    return empty;
}
} // namespace

const CommandBufferRunFunctions* GetCommandBufferRunFunctions()
{
    return gCommandBufferRunFunctions;
}

void SetCommandBufferRunFunctions(const CommandBufferRunFunctions* functions)
{
    gCommandBufferRunFunctions = functions;
}

RenderEventsContext::RenderEventsContext(int eventCount)
    : m_EventBuffers(AllocateEventLists(eventCount)), m_EventCount(eventCount > 0 ? eventCount : 0)
{
}

RenderEventsContext::RenderEventsContext(RenderEventsContext& source)
    : m_EventBuffers(AllocateEventLists(source.m_EventCount)), m_EventCount(source.m_EventCount)
{
    for (int event = 0; event < m_EventCount; ++event)
    {
        CommandBufferList& taken = source.m_EventBuffers[event];
        // The references move with the entries; the source's copies start with one of their own.
        m_EventBuffers[event].swap(taken);
        // The swap left the source's list empty, so pushing in this order rebuilds it: [A, B]
        // stays here and the source gets copies of A and B. The loop walks one list and grows the
        // other, so its iteration is not disturbed.
        for (RenderingCommandBuffer* buffer : m_EventBuffers[event])
            taken.push_back(OSTRA_NEW(RenderingCommandBuffer, buffer->GetMemoryLabel())(*buffer));
    }
}

RenderEventsContext::~RenderEventsContext()
{
    // Placement-constructed lists need their destructors called by hand. This drops no buffer
    // references.
    for (int i = 0; i < m_EventCount; ++i)
        m_EventBuffers[i].~CommandBufferList();
    if (m_EventBuffers != nullptr)
        OSTRA_FREE(kMemRenderer, m_EventBuffers);
}

void RenderEventsContext::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (!IsValidEvent(event) || buffer == nullptr)
        return;
    // One reference per entry: a buffer added twice is held twice and runs twice.
    buffer->AddRef();
    m_EventBuffers[event].push_back(buffer);
}

void RenderEventsContext::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (!IsValidEvent(event))
        return;
    CommandBufferList& list = m_EventBuffers[event];
    // Compacts in place: removing A from [A, B, A, C] releases A twice and leaves [B, C]. A null
    // `buffer` matches nothing, because AddCommandBuffer never stores null.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == buffer)
            buffer->Release();
        else
            list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
}

void RenderEventsContext::RemoveCommandBuffers(int event)
{
    if (!IsValidEvent(event))
        return;
    CommandBufferList& list = m_EventBuffers[event];
    for (RenderingCommandBuffer* buffer : list)
        buffer->Release();
    list.clear();
}

void RenderEventsContext::RemoveAllCommandBuffers()
{
    for (int event = 0; event < m_EventCount; ++event)
        RemoveCommandBuffers(event);
}

const RenderEventsContext::CommandBufferList& RenderEventsContext::GetCommandBuffers(int event) const
{
    return IsValidEvent(event) ? m_EventBuffers[event] : EmptyCommandBufferList();
}

int RenderEventsContext::GetCommandBufferCount() const
{
    size_t count = 0;
    for (int event = 0; event < m_EventCount; ++event)
        count += m_EventBuffers[event].size();
    return (int)count;
}

void RenderEventsContext::FlattenCommandBuffers(int event, ShaderPassContext& context, RenderNodeQueue& queue) const
{
    // Each pass checks its own function, so a table may leave one of them null.
    const CommandBufferRunFunctions* run = gCommandBufferRunFunctions;
    if (run == nullptr || run->flatten == nullptr || !IsValidEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_EventBuffers[event])
        run->flatten(*buffer, context, queue);
}

void RenderEventsContext::ExecuteCommandBuffers(int event, ShaderPassContext& context,
                                                const RenderNodeQueue& queue) const
{
    const CommandBufferRunFunctions* run = gCommandBufferRunFunctions;
    if (run == nullptr || run->execute == nullptr || !IsValidEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_EventBuffers[event])
        run->execute(*buffer, context, queue);
}

void RenderEventsContext::PostExecuteCommandBuffers(int event, ShaderPassContext& context) const
{
    const CommandBufferRunFunctions* run = gCommandBufferRunFunctions;
    if (run == nullptr || run->postExecute == nullptr || !IsValidEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_EventBuffers[event])
        run->postExecute(*buffer, context);
}

void RenderEventsContext::Cleanup() const
{
    // Const because the lists stay as they are; only the buffers they point at change.
    for (int event = 0; event < m_EventCount; ++event)
        for (RenderingCommandBuffer* buffer : m_EventBuffers[event])
            buffer->Cleanup();
}
