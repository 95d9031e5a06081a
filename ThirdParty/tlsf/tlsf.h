#ifndef OSTRA_TLSF_H
#define OSTRA_TLSF_H
/* Two-level segregated-fit pool allocator over one caller-provided memory range.
 * The first level splits free blocks by power of two, the second level subdivides each power
 * of two linearly; two bitmaps find a fitting free list in constant time. Neighbouring free
 * blocks are merged at once through boundary tags. No function locks: callers serialise. */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* tlsf_t;

typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

/* Places the control structure at the start of [mem, mem + bytes) and makes the rest one free
 * block. Returns null when the range is too small, too large or not aligned to tlsf_align_size(). */
tlsf_t tlsf_create_with_pool(void* mem, size_t bytes);
/* Nothing to release: the memory range belongs to the caller. */
void tlsf_destroy(tlsf_t tlsf);

void* tlsf_malloc(tlsf_t tlsf, size_t bytes);
/* align must be a power of two. */
void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t bytes);
/* Grows or shrinks in place when possible, otherwise moves (the old block stays valid on
 * failure). A null ptr allocates; a size of 0 frees and returns null. */
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t bytes);
void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t bytes);
void tlsf_free(tlsf_t tlsf, void* ptr);

/* Usable size of an allocated block (at least the requested size). */
size_t tlsf_block_size(void* ptr);

/* Returns 0 when the bitmaps, free lists and physical block chain are consistent, otherwise
 * the number of inconsistencies found. */
int tlsf_check_heap(tlsf_t tlsf);
/* Calls walker for every block of the pool in address order. */
void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user);

size_t tlsf_size(void);            /* bytes of the control structure */
size_t tlsf_align_size(void);      /* alignment of blocks and of the pool range */
size_t tlsf_pool_overhead(void);   /* bytes of a pool not available to blocks, besides tlsf_size() */
size_t tlsf_alloc_overhead(void);  /* bytes of bookkeeping per allocated block */
size_t tlsf_block_size_max(void);  /* largest block a pool can hold */

#ifdef __cplusplus
}
#endif

#endif
