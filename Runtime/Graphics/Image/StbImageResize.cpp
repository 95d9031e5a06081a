// The filtered resize's implementation, compiled here so that its work memory comes from the
// engine's temporary allocator through the caller's allocation context.
#include <cstddef>

#include "Runtime/Graphics/Image/ImageBlitter.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_MALLOC(size, context) stbAllocImpl(size, context)
#define STBIR_FREE(pointer, context) stbFreeImpl(pointer, context)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop
