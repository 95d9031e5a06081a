/*
 * Places a set of rectangles into one atlas by repeatedly splitting a tree of free areas.
 * PackTextureAtlasLayout caps the sizes, sorts them by area, picks a starting atlas and inserts
 * them in that order. When one does not fit, the tree is emptied and the attempt starts over with
 * a larger atlas or smaller rectangles. Node::Insert returns a leaf owned by the tree, so
 * positions are copied into the layout while the root is still alive.
 */
#include "Runtime/Graphics/Image/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Foundation/Math/ScalarMath.h"

namespace TextureAtlas
{
void Node::Reset()
{
    delete left;
    delete right;
    left = right = nullptr;
    taken = false;
}

// Inner nodes try the left subtree first, then the right; a leaf takes the rectangle, refuses it
// or splits. For 16x32 in an empty 64x64 leaf without padding, the spare 48 across exceeds the
// spare 32 up, so a 16x64 strip is cut first and then a 16x32 piece of it is taken.
Node* Node::Insert(float& width, float& height, float padX, float padY, bool alignTo4)
{
    Node* node = this;
    for (;;)
    {
        if (node->left)
        {
            if (Node* found = node->left->Insert(width, height, padX, padY, alignTo4))
                return found;
            node = node->right;
            continue;
        }
        if (node->taken)
            return nullptr;
        const Rectf& r = node->rect;
        if (width > r.width - padX + 0.5f || height > r.height - padY + 0.5f)
            return nullptr;
        const float dw = r.width - width, dh = r.height - height;
        if ((dw <= std::max(2 * padX, 0.00001f) && dh <= std::max(2 * padY, 0.00001f)) || (alignTo4 && dw < 4 && dh < 4))
        {
            node->taken = true;
            return node;
        }
        node->left = new Node();
        node->right = new Node();
        if (dw > dh)
        {
            float c = width + padX;
            if (alignTo4)
                c = (float)(((int)c + 3) & ~3);
            node->left->rect = Rectf(r.x, r.y, c, r.height);
            node->right->rect = Rectf(r.x + c, r.y, r.width - c, r.height);
        }
        else
        {
            float h = height + padY;
            if (alignTo4)
                h = (float)(((int)h + 3) & ~3);
            node->left->rect = Rectf(r.x, r.y, r.width, h);
            node->right->rect = Rectf(r.x, r.y + h, r.width, r.height - h);
        }
        node = node->left;
    }
}
} // namespace TextureAtlas

bool PackTextureAtlasLayout(int maxAtlasSize, const std::vector<AtlasSize>& input, int padding, bool alignTo4, AtlasLayout& layout)
{
    // The reset comes first, so a false return leaves the layout empty; input must therefore not
    // refer to layout.sizes.
    layout = AtlasLayout();
    const int count = (int)input.size();
    if (count == 0)
        return false;
    const int maxSize = std::max(maxAtlasSize, 8);
    std::vector<AtlasSize> sizes = input;
    bool resized = false;
    for (AtlasSize& s : sizes)
    {
        // Each side is halved on its own, so the aspect ratio can change: with a maximum of 2048,
        // 5000x1000 becomes 1250x1000.
        while (s.width > maxSize && s.width > 4)
        {
            s.width >>= 1;
            resized = true;
        }
        while (s.height > maxSize)
        {
            s.height >>= 1;
            resized = true;
        }
    }
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return sizes[a].width * sizes[a].height > sizes[b].width * sizes[b].height; });

    int64_t total = 0;
    for (const AtlasSize& s : sizes)
        total += (int64_t)std::max(s.width, 0) * std::max(s.height, 0);
    // An empty set of pixels has no atlas: the height rule would divide by a width of 0.
    if (total <= 0 || total > 0x7FFFFFFF)
        return false;
    // The start is nearly square: an area of 5000 has a root of 70, giving a width of 128, and
    // 5000 / 128 = 39 gives a height of 64.
    int W = (int)std::min<uint32_t>(CeilPowerOfTwo((uint32_t)std::sqrt((float)total)), (uint32_t)maxSize);
    int H = (int)std::min<uint32_t>(CeilPowerOfTwo((uint32_t)(total / W)), (uint32_t)maxSize);

    std::vector<TextureAtlas::Node*> leaves(count);
    TextureAtlas::Node root;
    int shrinkPasses = 0;
    for (;;)
    {
        // This deletes the nodes that leaves still points to from the last attempt; a successful
        // attempt refills each entry before it is read.
        root.Reset();
        root.rect = Rectf(0, 0, (float)W, (float)H);
        bool fits = true;
        const bool align = alignTo4 && !resized;
        for (int index : order)
        {
            float w = (float)sizes[index].width, h = (float)sizes[index].height;
            leaves[index] = root.Insert(w, h, (float)padding, (float)padding, align);
            if (!leaves[index])
            {
                fits = false;
                break;
            }
        }
        if (fits)
            break;
        // The smaller side grows, height first on a tie: 128x128 becomes 128x256, then 256x256.
        // Once both sides are at the maximum the rectangles shrink instead, 100 to 75 to 56.
        if (W < maxSize && (H == maxSize || W < H))
            W *= 2;
        else if (H < maxSize)
            H *= 2;
        else
        {
            for (AtlasSize& s : sizes)
                if (s.width > 4 && s.height > 4)
                {
                    s.width = (s.width * 3) >> 2;
                    s.height = (s.height * 3) >> 2;
                }
            resized = true;
            if (++shrinkPasses >= 100)
                return false;
        }
    }

    layout.width = W;
    layout.height = H;
    layout.sizes = sizes;
    layout.order = order;
    layout.resized = resized;
    layout.x.resize(count);
    layout.y.resize(count);
    layout.rects.resize(count);
    layout.leaves.resize(count);
    for (int i = 0; i < count; ++i)
    {
        const Rectf& leaf = leaves[i]->rect;
        const float x = leaf.x, y = leaf.y, w = (float)sizes[i].width, h = (float)sizes[i].height;
        layout.x[i] = (int)x;
        layout.y[i] = (int)y;
        layout.leaves[i] = {(int)leaf.width, (int)leaf.height};
        // The fractions cover the rectangle itself, not its padded leaf: x 64 and width 32 in a
        // 128 wide atlas give 0.5 and 0.25.
        layout.rects[i] = Rectf(x / W, y / H, (x + w) / W - x / W, (y + h) / H - y / H);
    }
    return true;
}
