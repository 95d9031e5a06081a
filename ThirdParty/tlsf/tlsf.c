/* Two-level segregated-fit allocator. See tlsf.h. */
#include "tlsf.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

/* Tuning. Payloads are aligned to the machine word pair: 8 bytes on 64-bit, 4 on 32-bit targets
 * (payloads sit one size word after a block boundary). */
enum
{
#if SIZE_MAX > 0xFFFFFFFFu
    kAlignLog = 3,
#else
    kAlignLog = 2,
#endif
    /* Block sizes are multiples of this, which keeps at least the two lowest bits of a size clear
       for the flags. */
    kAlignSize = 1 << kAlignLog,
    kSecondLevelLog = 5,
    kSecondLevelCount = 1 << kSecondLevelLog,
    /* Sizes below 1 << kFirstLevelShift all map to first-level index 0, divided linearly. */
    kFirstLevelShift = kSecondLevelLog + kAlignLog,
    /* 256 on 64-bit targets. Below it the 32 lists lie 8 bytes apart, so each of them holds
       exactly one block size. */
    kSmallBlockSize = 1 << kFirstLevelShift,
#if SIZE_MAX > 0xFFFFFFFFu
    kFirstLevelMax = 38,
#else
    kFirstLevelMax = 30,
#endif
    /* 38 - 8 + 1 = 31 on 64-bit targets and 30 - 7 + 1 = 24 on 32-bit ones. */
    kFirstLevelCount = kFirstLevelMax - kFirstLevelShift + 1
};

/* Flags in the low bits of the size word. */
#define BLOCK_FREE ((size_t)1)
#define BLOCK_PREV_FREE ((size_t)2)
#define BLOCK_FLAGS (BLOCK_FREE | BLOCK_PREV_FREE)

/* A block as it sits in the pool. The previous-physical link lives in the last word of the
 * preceding block and is only meaningful while that block is free. The free-list links overlay
 * the payload and are only meaningful while this block is free. */
typedef struct Block
{
    struct Block* prevPhysical;
    size_t sizeAndFlags;
    struct Block* nextFree;
    struct Block* prevFree;
} Block;

#define WORD_SIZE (sizeof(size_t))
/* Offset from a block to its payload, and bookkeeping per used block. */
#define PAYLOAD_OFFSET (offsetof(Block, sizeAndFlags) + WORD_SIZE)
/* A used block costs one word, because its prevPhysical field lies inside the payload of the block
   before it. */
#define USED_OVERHEAD (WORD_SIZE)
/* 32 - 8 = 24 bytes on 64-bit targets: room for the two free-list links plus the word that the
   next block uses as prevPhysical. */
#define BLOCK_SIZE_MIN (sizeof(Block) - sizeof(Block*))
/* Exclusive limit. On 64-bit targets a size of 1 << 38 would map to first level 31, one past the
   end of the tables. */
#define BLOCK_SIZE_MAX ((size_t)1 << kFirstLevelMax)

typedef struct Control
{
    Block sentinel; /* empty free lists point here rather than at null */
    /* Bit fl is set exactly when secondLevelMap[fl] is not zero, and a bit there exactly when its
       list is not empty. FindSuitable trusts both maps without looking at the lists. */
    unsigned firstLevelMap;
    unsigned secondLevelMap[kFirstLevelCount];
    Block* lists[kFirstLevelCount][kSecondLevelCount];
    Block* firstBlock;
} Control;

/* The array size turns negative, and the build stops, if a level outgrows its 32-bit map. */
typedef char ControlFitsFirstLevelMap[(kFirstLevelCount <= 32) ? 1 : -1];
typedef char SecondLevelFitsMap[(kSecondLevelCount <= 32) ? 1 : -1];

/* ---- bit helpers ---- */

static int LowestBit(unsigned word)
{
    /* The result is undefined for 0, so callers test the map first. */
    return __builtin_ctz(word);
}

static int HighestBitOfSize(size_t size)
{
#if SIZE_MAX > 0xFFFFFFFFu
    /* Also undefined for 0; callers pass sizes of at least kSmallBlockSize. */
    return 63 - __builtin_clzll((unsigned long long)size);
#else
    return 31 - __builtin_clz((unsigned)size);
#endif
}

static size_t AlignUp(size_t value, size_t align)
{
    /* align must be a power of two. For 13 and 8: (13 + 7) & ~7 = 16. */
    return (value + (align - 1)) & ~(align - 1);
}

static size_t AlignDown(size_t value, size_t align)
{
    return value - (value & (align - 1));
}

static char* AlignPointer(char* ptr, size_t align)
{
    return (char*)AlignUp((size_t)(uintptr_t)ptr, align);
}

/* ---- block helpers ---- */

static size_t SizeOf(const Block* block)
{
    return block->sizeAndFlags & ~BLOCK_FLAGS;
}

/* Keeps both flags, so a block that is cut or grown still knows the state of its predecessor. The
   size must have its flag bits clear. */
static void SetSize(Block* block, size_t size)
{
    block->sizeAndFlags = size | (block->sizeAndFlags & BLOCK_FLAGS);
}

/* The pool ends in a block of size 0, which stops the physical walks. */
static int IsLast(const Block* block)
{
    return SizeOf(block) == 0;
}

static int IsFree(const Block* block)
{
    return (block->sizeAndFlags & BLOCK_FREE) != 0;
}

static int IsPrevFree(const Block* block)
{
    return (block->sizeAndFlags & BLOCK_PREV_FREE) != 0;
}

static void SetFreeFlag(Block* block, int set)
{
    block->sizeAndFlags = set ? (block->sizeAndFlags | BLOCK_FREE) : (block->sizeAndFlags & ~BLOCK_FREE);
}

static void SetPrevFreeFlag(Block* block, int set)
{
    block->sizeAndFlags = set ? (block->sizeAndFlags | BLOCK_PREV_FREE) : (block->sizeAndFlags & ~BLOCK_PREV_FREE);
}

static void* PayloadOf(Block* block)
{
    return (char*)block + PAYLOAD_OFFSET;
}

static Block* BlockOf(const void* ptr)
{
    return (Block*)((char*)ptr - PAYLOAD_OFFSET);
}

static Block* BlockAt(void* ptr, ptrdiff_t offset)
{
    return (Block*)((char*)ptr + offset);
}

/* The physically following block: its header starts in this block's last payload word. */
static Block* NextPhysical(Block* block)
{
    /* With 64-bit words, a block at 0 with size 24 has its payload at 16 to 40. The next block
       then starts at 32, with its size word at 40 and its payload at 48. */
    return BlockAt(PayloadOf(block), (ptrdiff_t)SizeOf(block) - (ptrdiff_t)WORD_SIZE);
}

static Block* LinkNext(Block* block)
{
    /* The link is written into the last payload word of this block, so call this only where that
       word holds no user data. */
    Block* next = NextPhysical(block);
    next->prevPhysical = block;
    return next;
}

static void MarkFree(Block* block)
{
    /* A block's state is stored twice, in its own flag and in its neighbour's. Both must change
       together or later merges go wrong. */
    Block* next = LinkNext(block);
    SetPrevFreeFlag(next, 1);
    SetFreeFlag(block, 1);
}

static void MarkUsed(Block* block)
{
    /* The neighbour is found through the size, so any trimming has to be done before this. */
    Block* next = NextPhysical(block);
    SetPrevFreeFlag(next, 0);
    SetFreeFlag(block, 0);
}

/* ---- size classes ---- */

static void MapSize(size_t size, int* firstLevel, int* secondLevel)
{
    if (size < kSmallBlockSize)
    {
        *firstLevel = 0;
        *secondLevel = (int)(size / (kSmallBlockSize / kSecondLevelCount));
    }
    else
    {
        /* On 64-bit targets 400 has its highest bit at 8, so the first level is 8 - 7 = 1 and the
           second is (400 >> 3) ^ 32 = 18. That list holds 400 to 407. */
        int high = HighestBitOfSize(size);
        *secondLevel = (int)((size >> (high - kSecondLevelLog)) ^ ((size_t)1 << kSecondLevelLog));
        *firstLevel = high - (kFirstLevelShift - 1);
    }
}

/* Rounds the size up to the next list boundary so that any block of the found list fits. */
static void MapSizeForSearch(size_t size, int* firstLevel, int* secondLevel)
{
    /* For 1032 on 64-bit targets, MapSize alone picks the list for 1024 to 1055, whose blocks may
       be too small. Adding 31 gives 1063, which selects the list starting at 1056. Small sizes
       need no rounding, as their lists hold one size each. */
    if (size >= kSmallBlockSize)
        size += ((size_t)1 << (HighestBitOfSize(size) - kSecondLevelLog)) - 1;
    MapSize(size, firstLevel, secondLevel);
}

static Block* FindSuitable(Control* control, int* firstLevel, int* secondLevel)
{
    int fl = *firstLevel;
    int sl = *secondLevel;
    /* Rounding up for the search can push a size near the maximum past the last first level, so
       this must come before the tables are indexed. */
    if (fl >= kFirstLevelCount)
        return NULL;
    unsigned slMap = control->secondLevelMap[fl] & (~0u << sl);
    if (!slMap)
    {
        /* Shifting a 32-bit value by 32 is undefined, hence the test. */
        unsigned flMap = (fl + 1 < 32) ? (control->firstLevelMap & (~0u << (fl + 1))) : 0;
        if (!flMap)
            return NULL;
        /* Blocks in a higher first level are all large enough, so the lowest set bit gives the
           closest fit by class. Its second-level map cannot be 0 while the maps agree. */
        fl = LowestBit(flMap);
        slMap = control->secondLevelMap[fl];
    }
    sl = LowestBit(slMap);
    *firstLevel = fl;
    *secondLevel = sl;
    return control->lists[fl][sl];
}

static void RemoveFromList(Control* control, Block* block, int fl, int sl)
{
    Block* prev = block->prevFree;
    Block* next = block->nextFree;
    /* Either neighbour may be the sentinel, whose links are real fields, so no null tests are
       needed. */
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->lists[fl][sl] == block)
    {
        control->lists[fl][sl] = next;
        if (next == &control->sentinel)
        {
            /* The second-level bit goes first, because the first-level bit may be cleared only
               once no list of that level is left. */
            control->secondLevelMap[fl] &= ~(1u << sl);
            if (!control->secondLevelMap[fl])
                control->firstLevelMap &= ~(1u << fl);
        }
    }
}

static void InsertIntoList(Control* control, Block* block, int fl, int sl)
{
    /* New blocks go to the front, so the block freed last is reused first within its list. */
    Block* head = control->lists[fl][sl];
    block->nextFree = head;
    block->prevFree = &control->sentinel;
    head->prevFree = block;
    control->lists[fl][sl] = block;
    control->firstLevelMap |= 1u << fl;
    control->secondLevelMap[fl] |= 1u << sl;
}

/* The list is derived from the current size, so remove a block before changing its size and insert
   it only after the size is final. */
static void RemoveFree(Control* control, Block* block)
{
    int fl, sl;
    MapSize(SizeOf(block), &fl, &sl);
    RemoveFromList(control, block, fl, sl);
}

static void InsertFree(Control* control, Block* block)
{
    int fl, sl;
    MapSize(SizeOf(block), &fl, &sl);
    InsertIntoList(control, block, fl, sl);
}

/* ---- split and merge ---- */

static int CanSplit(const Block* block, size_t size)
{
    /* The remainder needs a size word and a minimum payload, 8 + 24 = 32 bytes on 64-bit targets.
       A block of 64 cut at 32 leaves 64 - (32 + 8) = 24, while one of 56 stays whole. */
    return SizeOf(block) >= sizeof(Block) + size;
}

/* Cuts the block at size; returns the remainder, which is marked free. */
static Block* Split(Block* block, size_t size)
{
    Block* rest = BlockAt(PayloadOf(block), (ptrdiff_t)size - (ptrdiff_t)WORD_SIZE);
    /* Must be worked out before SetSize shrinks the block. */
    size_t restSize = SizeOf(block) - (size + USED_OVERHEAD);
    /* Overwrites old payload bytes and leaves both flags clear. MarkFree then sets the free flag,
       and the caller settles the previous-free flag. */
    rest->sizeAndFlags = restSize;
    SetSize(block, size);
    MarkFree(rest);
    return rest;
}

static Block* Absorb(Block* first, Block* second)
{
    /* The size word of the second block becomes payload too: 24 + 24 + 8 = 56. */
    SetSize(first, SizeOf(first) + SizeOf(second) + USED_OVERHEAD);
    LinkNext(first);
    return first;
}

static Block* MergeWithPrevious(Control* control, Block* block)
{
    if (IsPrevFree(block))
    {
        /* This link can be read only because the flag says the predecessor is free; otherwise the
           word is that block's user data. */
        Block* prev = block->prevPhysical;
        RemoveFree(control, prev);
        block = Absorb(prev, block);
    }
    return block;
}

static Block* MergeWithNext(Control* control, Block* block)
{
    /* The end block is never marked free, so merging cannot run off the pool. */
    Block* next = NextPhysical(block);
    if (IsFree(next))
    {
        RemoveFree(control, next);
        block = Absorb(block, next);
    }
    return block;
}

/* Gives the tail of a free block beyond size back to the free lists. */
static void TrimFree(Control* control, Block* block, size_t size)
{
    if (CanSplit(block, size))
    {
        Block* rest = Split(block, size);
        /* The front part still counts as free here; PrepareUsed clears that state afterwards
           through MarkUsed. */
        LinkNext(block);
        SetPrevFreeFlag(rest, 1);
        InsertFree(control, rest);
    }
}

/* Gives the tail of a used block beyond size back to the free lists. */
static void TrimUsed(Control* control, Block* block, size_t size)
{
    if (CanSplit(block, size))
    {
        Block* rest = Split(block, size);
        SetPrevFreeFlag(rest, 0);
        /* When a used block shrinks, a free block may already follow the cut-off tail. Merging
           keeps two free blocks from touching. */
        rest = MergeWithNext(control, rest);
        InsertFree(control, rest);
    }
}

/* Gives the first gap bytes of a free block back to the free lists; returns the rest. */
static Block* TrimFreeLeading(Control* control, Block* block, size_t gap)
{
    Block* rest = block;
    /* The size word of the remainder takes the last word of the gap. With a gap of 48 on 64-bit
       targets the front block gets 40 bytes, and the remainder's payload starts exactly 48 bytes
       on. gap must not be 0, or the subtraction wraps. */
    if (CanSplit(block, gap - USED_OVERHEAD))
    {
        rest = Split(block, gap - USED_OVERHEAD);
        SetPrevFreeFlag(rest, 1);
        LinkNext(block);
        InsertFree(control, block);
    }
    return rest;
}

static Block* TakeFree(Control* control, size_t size)
{
    int fl, sl;
    Block* block;
    MapSizeForSearch(size, &fl, &sl);
    /* fl and sl come back as the list actually used, which RemoveFromList needs to clear the right
       bits. */
    block = FindSuitable(control, &fl, &sl);
    if (block == NULL || block == &control->sentinel)
        return NULL;
    /* The block leaves its list but keeps its free flag, so the caller must finish with
       PrepareUsed. */
    RemoveFromList(control, block, fl, sl);
    return block;
}

static void* PrepareUsed(Control* control, Block* block, size_t size)
{
    /* Trim first: the remainder is marked as following a free block, and MarkUsed then clears that
       mark on it. */
    TrimFree(control, block, size);
    MarkUsed(block);
    return PayloadOf(block);
}

/* Rounds a request to the block granularity; 0 means it cannot be served. */
static size_t AdjustRequest(size_t size)
{
    size_t adjusted;
    /* A request of 0 is not refused; it is raised to the minimum size below. */
    if (size >= BLOCK_SIZE_MAX)
        return 0;
    adjusted = AlignUp(size, kAlignSize);
    return adjusted < BLOCK_SIZE_MIN ? BLOCK_SIZE_MIN : adjusted;
}

/* ---- public interface ---- */

size_t tlsf_size(void)
{
    return AlignUp(sizeof(Control), kAlignSize);
}

size_t tlsf_align_size(void)
{
    return kAlignSize;
}

size_t tlsf_pool_overhead(void)
{
    /* the size word of the first block and the empty last block */
    return 2 * USED_OVERHEAD;
}

size_t tlsf_alloc_overhead(void)
{
    return USED_OVERHEAD;
}

size_t tlsf_block_size_max(void)
{
    return BLOCK_SIZE_MAX;
}

tlsf_t tlsf_create_with_pool(void* mem, size_t bytes)
{
    Control* control = (Control*)mem;
    size_t poolBytes;
    Block* block;
    Block* last;
    int i, j;

    /* The size test also keeps the unsigned subtraction below from wrapping. */
    if (mem == NULL || ((uintptr_t)mem % kAlignSize) != 0 || bytes < tlsf_size() + tlsf_pool_overhead())
        return NULL;
    poolBytes = AlignDown(bytes - tlsf_size() - tlsf_pool_overhead(), kAlignSize);
    if (poolBytes < BLOCK_SIZE_MIN || poolBytes >= BLOCK_SIZE_MAX)
        return NULL;

    control->sentinel.nextFree = &control->sentinel;
    control->sentinel.prevFree = &control->sentinel;
    control->firstLevelMap = 0;
    for (i = 0; i < kFirstLevelCount; ++i)
    {
        control->secondLevelMap[i] = 0;
        for (j = 0; j < kSecondLevelCount; ++j)
            control->lists[i][j] = &control->sentinel;
    }

    /* The first block's previous-physical word overlaps the end of the control structure;
     * it is never read because the first block never has a free predecessor. */
    block = BlockAt((char*)mem + tlsf_size(), -(ptrdiff_t)sizeof(Block*));
    block->sizeAndFlags = poolBytes;
    SetFreeFlag(block, 1);
    SetPrevFreeFlag(block, 0);
    InsertFree(control, block);

    last = LinkNext(block);
    /* Size 0 and not free: this block ends the walks and is never merged. */
    last->sizeAndFlags = 0;
    SetFreeFlag(last, 0);
    SetPrevFreeFlag(last, 1);

    control->firstBlock = block;
    return (tlsf_t)control;
}

/* Nothing to release, since the control structure and the pool both lie in the memory the caller
   passed in. */
void tlsf_destroy(tlsf_t tlsf)
{
    (void)tlsf;
}

void* tlsf_malloc(tlsf_t tlsf, size_t bytes)
{
    Control* control = (Control*)tlsf;
    size_t size = AdjustRequest(bytes);
    Block* block;
    if (size == 0)
        return NULL;
    block = TakeFree(control, size);
    return block ? PrepareUsed(control, block, size) : NULL;
}

void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t bytes)
{
    Control* control = (Control*)tlsf;
    size_t size = AdjustRequest(bytes);
    /* A leading gap must be large enough to become a free block of its own. */
    const size_t gapMinimum = sizeof(Block);
    size_t searchSize;
    Block* block;

    if (size == 0 || align == 0 || (align & (align - 1)) != 0)
        return NULL;
    if (align <= kAlignSize)
        return tlsf_malloc(tlsf, bytes);
    if (size > BLOCK_SIZE_MAX - align - gapMinimum)
        return NULL;
    /* Room for the largest leading gap. What remains behind it still holds size bytes. */
    searchSize = AdjustRequest(size + align + gapMinimum);
    if (searchSize == 0)
        return NULL;

    block = TakeFree(control, searchSize);
    if (block == NULL)
        return NULL;
    {
        char* payload = (char*)PayloadOf(block);
        char* aligned = AlignPointer(payload, align);
        size_t gap = (size_t)(aligned - payload);
        /* With align 64 on a 64-bit target, a gap of 24 is below the minimum of 32. The step is
           max(8, 64) = 64, so the gap becomes 88, within the 64 + 32 bytes reserved. */
        if (gap != 0 && gap < gapMinimum)
        {
            size_t missing = gapMinimum - gap;
            size_t step = missing > align ? missing : align;
            aligned = AlignPointer(aligned + step, align);
            gap = (size_t)(aligned - payload);
        }
        if (gap != 0)
            block = TrimFreeLeading(control, block, gap);
    }
    return PrepareUsed(control, block, size);
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    Control* control = (Control*)tlsf;
    Block* block;
    if (ptr == NULL)
        return;
    block = BlockOf(ptr);
    /* Marking comes first, so that the following block already knows its predecessor is free when
       the merges extend that predecessor. Insertion comes last, because the merged size decides
       the list. */
    MarkFree(block);
    block = MergeWithPrevious(control, block);
    block = MergeWithNext(control, block);
    InsertFree(control, block);
}

void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t bytes)
{
    Control* control = (Control*)tlsf;
    Block* block;
    Block* next;
    size_t current, combined, size;
    void* moved;

    if (ptr != NULL && bytes == 0)
    {
        tlsf_free(tlsf, ptr);
        return NULL;
    }
    if (ptr == NULL)
        return tlsf_memalign(tlsf, align < kAlignSize ? kAlignSize : align, bytes);

    size = AdjustRequest(bytes);
    /* The old block stays valid when the request cannot be served. */
    if (size == 0)
        return NULL;
    block = BlockOf(ptr);
    next = NextPhysical(block);
    current = SizeOf(block);
    combined = current + SizeOf(next) + USED_OVERHEAD;

    if (align < kAlignSize)
        align = kAlignSize;
    /* Moves the data if the pointer misses the requested alignment, or if growth does not fit into
       this block plus a free neighbour. Otherwise the block is resized in place. */
    if (((uintptr_t)ptr & (align - 1)) != 0 || (size > current && (!IsFree(next) || size > combined)))
    {
        /* The new block is obtained before the old one is freed, so a failure leaves the caller's
           data intact. */
        moved = tlsf_memalign(tlsf, align, bytes);
        if (moved != NULL)
        {
            /* current is the usable size of the old block, which may exceed what was first asked
               for. */
            memcpy(moved, ptr, current < bytes ? current : bytes);
            tlsf_free(tlsf, ptr);
        }
        return moved;
    }

    if (size > current)
    {
        MergeWithNext(control, block);
        /* The block after the absorbed neighbour still carries the previous-free flag, and this
           clears it. */
        MarkUsed(block);
    }
    TrimUsed(control, block, size);
    return ptr;
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t bytes)
{
    return tlsf_realloc_align(tlsf, ptr, kAlignSize, bytes);
}

size_t tlsf_block_size(void* ptr)
{
    /* Gives the usable size, which can be larger than the request: 20 bytes get at least 24 on
       64-bit targets. */
    return ptr ? SizeOf(BlockOf(ptr)) : 0;
}

/* Returns 0 for a consistent heap. It first checks the lists against the maps, then walks the
   blocks in address order. */
int tlsf_check_heap(tlsf_t tlsf)
{
    Control* control = (Control*)tlsf;
    int errors = 0;
    int fl, sl;
    Block* block;
    int prevFree = 0;

    for (fl = 0; fl < kFirstLevelCount; ++fl)
    {
        int flBit = (control->firstLevelMap >> fl) & 1;
        unsigned slMap = control->secondLevelMap[fl];
        if (flBit != (slMap != 0))
            ++errors;
        for (sl = 0; sl < kSecondLevelCount; ++sl)
        {
            int slBit = (slMap >> sl) & 1;
            Block* entry = control->lists[fl][sl];
            if (slBit != (entry != &control->sentinel))
                ++errors;
            for (; entry != &control->sentinel; entry = entry->nextFree)
            {
                int efl, esl;
                if (!IsFree(entry) || IsPrevFree(entry))
                    ++errors; /* listed blocks are free and already merged with their predecessor */
                if (IsFree(NextPhysical(entry)) || !IsPrevFree(NextPhysical(entry)))
                    ++errors;
                if (SizeOf(entry) < BLOCK_SIZE_MIN)
                    ++errors;
                /* A block must sit in the list its size maps to, or RemoveFree would unlink it
                   from the wrong one. */
                MapSize(SizeOf(entry), &efl, &esl);
                if (efl != fl || esl != sl)
                    ++errors;
                /* Stops at once, since the links that follow may be damaged too. */
                if (errors > 0)
                    return errors;
            }
        }
    }

    /* Physical chain: flags agree with the neighbours, no two free blocks touch. */
    for (block = control->firstBlock; !IsLast(block); block = NextPhysical(block))
    {
        if (IsPrevFree(block) != prevFree)
            return errors + 1;
        if (prevFree && IsFree(block))
            return errors + 1;
        if (prevFree && block->prevPhysical == NULL)
            return errors + 1;
        prevFree = IsFree(block);
    }
    /* The loop leaves block on the end block, whose flag must also match its predecessor. */
    if (IsPrevFree(block) != prevFree)
        ++errors;
    return errors;
}

void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    Control* control = (Control*)tlsf;
    Block* block;
    /* The step to the next block reads this block's size after the walker returns, so a walker
       that allocates or frees changes the chain under the loop. */
    for (block = control->firstBlock; !IsLast(block); block = NextPhysical(block))
    {
        if (walker)
            walker(PayloadOf(block), SizeOf(block), !IsFree(block), user);
    }
}
