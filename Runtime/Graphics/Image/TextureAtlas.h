#pragma once
// The layout half of atlas packing: a binary space-partitioning tree places rectangles largest
// first into a power-of-two atlas, which grows and finally shrinks the rectangles until they fit.
// Copying the textures' pixels into the atlas is the texture layer's.
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"

namespace TextureAtlas
{
struct Node
{
    Node* left = nullptr;
    Node* right = nullptr;
    Rectf rect;
    bool taken = false;

    Node() = default;
    ~Node() { Reset(); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    void Reset();
    // The leaf that now holds a width x height rectangle, or null when it does not fit.
    Node* Insert(float& width, float& height, float paddingX, float paddingY, bool alignTo4);
};
} // namespace TextureAtlas

struct AtlasSize
{
    int width;
    int height;
};

struct AtlasLayout
{
    int width = 0;
    int height = 0;
    // Per input rectangle: its place in atlas pixels and its final (possibly shrunk) size.
    std::vector<int> x, y;
    std::vector<AtlasSize> sizes;
    // Per input rectangle, fractions of the atlas size.
    std::vector<Rectf> rects;
    // Leaf sizes, from which the copy takes its region.
    std::vector<AtlasSize> leaves;
    // Order of placement (largest area first).
    std::vector<int> order;
    // Rectangles were halved to the maximum or shrunk to fit: block copies are no longer possible.
    bool resized = false;
};

// False when the rectangles cannot be placed (no rectangle, a total area of 0, or no fit after 100
// shrink passes); the layout is then left empty.
bool PackTextureAtlasLayout(int maxAtlasSize, const std::vector<AtlasSize>& sizes, int padding, bool alignTo4, AtlasLayout& layout);
