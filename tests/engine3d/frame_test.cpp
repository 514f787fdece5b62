// Frame building and drawing: the stores' growth limits and failures, the polygon pool,
// batch sharing, polygon records and depth keys, the depth sort, and drawn frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine3d/command_builder.h"
#include "engine3d/m3d_draw.h"
#include "engine3d/m3d_frame.h"
#include "engine3d/m3d_project.h"
#include "engine3d/m3d_texture.h"
#include "engine3d/scene.h"

namespace {

using e3t::CommandBuilder;
using e3t::Frame;
using e3t::Layout;

const Layout kOneColor = {0, 1, 0};
const Layout kColorEach = {0, 2, 0};
const Layout kTexCoords = {3, 0, 0};

// Batch store growth: the first reserve gives 512 slots, and a request is refused whenever the
// count asked for plus 256 spare slots would pass 4096, so 3840 + 256 = 4096 is the largest
// request granted.
TEST(FrameStores, BatchGrowthStopsAt4096) {
    Frame f(16, 16);
    ASSERT_EQ(m3d_reserveBatches(f.get(), 1), 1);
    EXPECT_EQ(f.context.batchCapacity, 512);
    EXPECT_EQ(m3d_reserveBatches(f.get(), 3841), 0) << "3841 + 256 = 4097 passes the limit";
    EXPECT_EQ(f.context.batchCapacity, 512);
    EXPECT_EQ(m3d_reserveBatches(f.get(), 3840), 1);
    EXPECT_EQ(f.context.batchCapacity, 4096);

    // a failed allocation keeps the array that holds batches
    Frame g(16, 16);
    // Opening one batch gives the store contents that the failed growth below must keep.
    ASSERT_NE(m3d_selectBatch(g.get(), 0, false), M3D_NO_BATCH);
    // Setting failAt to the current call count makes the allocator's next allocation fail, so
    // growing the store to hold 600 batches cannot get memory.
    g.allocator.failAt = g.allocator.calls;
    EXPECT_EQ(m3d_reserveBatches(g.get(), 600), 0);
    // The failed reserve returns 0 but leaves the open batch and the 512-slot array in place,
    // unlike the depth and vertex stores below, which end the frame.
    EXPECT_EQ(g.context.batchCount, 1);
    EXPECT_EQ(g.context.batchCapacity, 512);
}

// The depth list keeps 256 spare entries and caps at 65536, so 65280 is the largest request
// granted.
TEST(FrameStores, DepthListGrowthAndFailure) {
    Frame f(16, 16);
    EXPECT_EQ(m3d_reserveDepth(f.get(), 65281), 0) << "65281 + 256 passes 65536";
    EXPECT_EQ(m3d_reserveDepth(f.get(), 65280), 1);
    EXPECT_EQ(f.context.depthCapacity, 65536);

    // without memory for a larger list the frame is ended and the list dropped
    Frame g(64, 64);
    // One single-point block queues one vertex and one depth entry, which gives the failure below
    // a live frame to end.
    ASSERT_EQ(g.run(CommandBuilder().block(1, 1, kOneColor, 0, {1, 1, 0}, {}, {}, {0xFF0000}).words), 0);
    ASSERT_EQ(g.context.depthCount, 1);
    g.allocator.failAt = g.allocator.calls;
    // A depth-list growth that cannot allocate ends the whole frame, so vertices and batches go
    // too, and it frees the list itself (capacity 0).
    EXPECT_EQ(m3d_reserveDepth(g.get(), 1000), 0);
    EXPECT_EQ(g.context.depthCount, 0);
    EXPECT_EQ(g.context.depthCapacity, 0);
    EXPECT_EQ(g.context.verticesUsed, 0) << "the frame was ended";
    EXPECT_EQ(g.context.batchCount, 0);
}

// Vertex growth keeps 512 spare vertices and caps at 262144. With 1 vertex in use, 1 + 261631 +
// 512 = 262144 is allowed. One more is refused without touching the buffer or the queued work.
TEST(FrameStores, VertexGrowthLimit) {
    Frame f(64, 64);
    ASSERT_EQ(f.run(CommandBuilder().block(1, 1, kOneColor, 0, {1, 1, 0}, {}, {}, {0xFF0000}).words), 0);
    ASSERT_EQ(f.context.verticesUsed, 1);
    const int32_t capacity = f.context.vertexCapacity;
    EXPECT_EQ(m3d_reserveVertices(f.get(), 261632), 0) << "1 + 261632 + 512 passes 262144";
    EXPECT_EQ(f.context.vertexCapacity, capacity);
    EXPECT_EQ(f.context.depthCount, 1) << "what was queued stays";
    EXPECT_EQ(m3d_reserveVertices(f.get(), 261631), 1);
    EXPECT_EQ(f.context.vertexCapacity, 262144);
    EXPECT_EQ(f.context.vertices[0].x, 1) << "growing keeps the queued vertices";

    // without memory for a larger buffer the frame is ended and the buffer dropped
    Frame g(64, 64);
    ASSERT_EQ(g.run(CommandBuilder().block(1, 1, kOneColor, 0, {1, 1, 0}, {}, {}, {0xFF0000}).words), 0);
    g.allocator.failAt = g.allocator.calls;
    // Unlike the refusal above, an allocation failure frees the vertex buffer and ends the frame.
    EXPECT_EQ(m3d_reserveVertices(g.get(), 5000), 0);
    EXPECT_EQ(g.context.vertices, nullptr);
    EXPECT_EQ(g.context.depthCount, 0);
}

// Records are carved from blocks of M3D_POOL_BLOCK_BYTES, each starting with M3D_POOL_LINK_BYTES
// that hold the pointer to the next block of the chain. A request as large as a whole block cannot
// fit after the link and returns null.
TEST(FrameStores, PoolRecordsAndBlocks) {
    Frame f(16, 16);
    uint8_t* first = (uint8_t*)m3d_poolAllocate(f.get(), 14);
    uint8_t* second = (uint8_t*)m3d_poolAllocate(f.get(), 14);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second - first, 16) << "a 14-byte record takes 16 bytes";
    EXPECT_EQ(first - (uint8_t*)f.context.poolFirst, (ptrdiff_t)M3D_POOL_LINK_BYTES);
    EXPECT_EQ(m3d_poolAllocate(f.get(), M3D_POOL_BLOCK_BYTES), nullptr) << "larger than a block";

    // fill the first block to the byte, then the next record opens a second block
    const uint32_t room = M3D_POOL_BLOCK_BYTES - M3D_POOL_LINK_BYTES - 32;
    // The two 16-byte records used 32 bytes, so this request leaves exactly zero bytes free in the
    // first block.
    uint8_t* last = (uint8_t*)m3d_poolAllocate(f.get(), room);
    ASSERT_EQ(last, second + 16);
    EXPECT_EQ(f.context.poolUsed, M3D_POOL_BLOCK_BYTES);
    const int32_t live = f.allocator.live;
    // A 4-byte request no longer fits, so a second block is allocated, linked from the first
    // block's link word, and becomes poolCurrent.
    uint8_t* next = (uint8_t*)m3d_poolAllocate(f.get(), 4);
    EXPECT_EQ(f.allocator.live, live + 1);
    EXPECT_EQ(*(void**)f.context.poolFirst, f.context.poolCurrent) << "linked at the end of the chain";
    EXPECT_EQ(next, (uint8_t*)f.context.poolCurrent + M3D_POOL_LINK_BYTES);

    // the end of the frame rewinds the chain; the blocks are reused in order
    m3d_endFrame(f.get());
    EXPECT_EQ(m3d_poolAllocate(f.get(), 8), first);
    // 8 + (BLOCK - LINK - 8) fills the first block exactly again, so the next record must come
    // from the kept second block, at the same address as before.
    m3d_poolAllocate(f.get(), M3D_POOL_BLOCK_BYTES - M3D_POOL_LINK_BYTES - 8);
    EXPECT_EQ(m3d_poolAllocate(f.get(), 4), next);
    EXPECT_EQ(f.allocator.live, live + 1) << "no block allocated in a steady frame";
}

// Five blocks give three batches. The second textured block joins batch 0, and the last untextured
// block rejoins batch 1 even though a textured batch was opened after it.
TEST(FrameBatches, SharedWhileTheTextureStays) {
    Frame f(64, 64);
    e3t::Textures tx;
    m3d_Texture* const list[] = {&tx.shaded, &tx.direct};
    m3d_TextureList textures = {2, list};
    // Slot 0 holds tx.shaded and slot 1 tx.direct. Textured blocks use slot 0 until
    // textureIndex(1) selects the other.
    ASSERT_EQ(m3d_setTextures(f.get(), &textures), 1);
    const std::vector<int32_t> tri = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    const std::vector<int32_t> uv = {0, 0, 255, 0, 0, 255};
    CommandBuilder b;
    b.block(3, 1, kTexCoords, 0, tri, {}, uv).block(3, 1, kTexCoords, 0, tri, {}, uv);
    b.block(3, 1, kOneColor, 0, tri, {}, {}, {0xFF}).textureIndex(1);
    b.block(3, 1, kTexCoords, 0, tri, {}, uv).block(3, 1, kOneColor, 0, tri, {}, {}, {0xFF00});
    ASSERT_EQ(f.run(b.words), 0);
    ASSERT_EQ(f.context.batchCount, 3) << "textured slot 0, untextured, textured slot 1";
    EXPECT_EQ(f.context.batches[0].texture, &tx.shaded);
    EXPECT_EQ(f.context.batches[1].texture, nullptr);
    EXPECT_EQ(f.context.batches[2].texture, &tx.direct);
    EXPECT_EQ(tx.shaded.refCount, 2) << "the slot and the batch";
    // Each polygon id holds the batch index from bit 20 up and the block's first vertex index
    // below it. Three vertices per triangle give 0, 3, 6, 9, 12, and the fifth id carries batch 1
    // again.
    const uint32_t ids[] = {0u << 20 | 0, 0u << 20 | 3, 1u << 20 | 6, 2u << 20 | 9, 1u << 20 | 12};
    for (int i = 0; i < 5; i++) EXPECT_EQ(f.context.depthEntries[i].polygonId, ids[i]) << "block " << i;
    m3d_endFrame(f.get());
    EXPECT_EQ(tx.shaded.refCount, 1) << "the end of the frame drops the batches' references";
    // The ended frame leaves no textured batch open, marked by -1.
    EXPECT_EQ(f.context.openBatchTextured, -1);
}

TEST(FrameRecords, QuadIsStoredInStripOrder) {
    // The third Frame argument is the colour the canvas starts with. Here it is 0, which the pixel
    // loop below expects outside the square.
    Frame f(16, 16, 0);
    ASSERT_EQ(f.run(CommandBuilder()
                        .block(4, 1, kOneColor, 0, {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}, {}, {}, {0xFFFFFF})
                        .words),
              0);
    ASSERT_EQ(f.context.depthCount, 1);
    const auto* q = (const m3d_FlatQuadRecord*)f.context.depthEntries[0].record;
    // With flags 0 the quad record comes out flat-coloured and double-sided.
    EXPECT_EQ(q->renderWord, M3D_RW_QUAD | M3D_RW_POLYGON | M3D_RW_FLAT_COLOR | M3D_RW_DOUBLE_SIDED);
    // The square is given corner by corner around its edge (0, 1, 2, 3). Storing 0, 1, 3, 2 makes
    // the consecutive triples 0-1-3 and 1-3-2 the two triangles named below.
    const uint16_t strip[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; k++) EXPECT_EQ(q->vertex[k], strip[k]);
    // The colour 0xFFFFFF is stored as 0xFFDF, the same value the canvas holds after drawing.
    EXPECT_EQ(q->color, 0xFFDF);
    // The pixel loop expects column 10 and row 10 to stay empty, so the right and bottom edges of
    // the square are not filled.
    ASSERT_EQ(m3d_drawFigure(f.get()), 1);
    // (0,0)-(10,0)-(0,10) and (10,0)-(0,10)-(10,10) cover the square exactly
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) ASSERT_EQ(f.canvas.at(x, y), x < 10 && y < 10 ? 0xFFDF : 0) << x << "," << y;
}

// Triangles take the mean through a multiply by 21845 and a shift by 16: 10 + 20 + 40 = 70 gives
// 70 x 21845 >> 16 = 23. The shift rounds down, so -70 gives -24. Quads shift the sum by 2 (101 >>
// 2 = 25) and lines by 1 (19 >> 1 = 9). Nearest takes the smallest depth and wins when both flags
// are set. Farthest takes the largest.
TEST(FrameRecords, DepthKeys) {
    struct Case {
        const char* name;
        uint32_t kind, flags;
        std::vector<int32_t> depths;
        int16_t key;
    };
    const Case cases[] = {
        {"triangle mean", 3, 0, {10, 20, 40}, 70 * 21845 >> 16},
        {"triangle nearest", 3, e3t::kFlagNearest, {10, 20, 40}, 10},
        {"triangle farthest", 3, e3t::kFlagFarthest, {10, 20, 40}, 40},
        {"nearest wins over farthest", 3, e3t::kFlagNearest | e3t::kFlagFarthest, {10, 20, 40}, 10},
        {"negative mean", 3, 0, {-10, -20, -40}, (int16_t)((-70 * 21845) >> 16)},
        {"quad mean", 4, 0, {10, 20, 30, 41}, 101 >> 2},
        {"line mean", 2, 0, {7, 12}, 9},
        {"line farthest", 2, e3t::kFlagFarthest, {7, 12}, 12},
        {"point", 1, e3t::kFlagNearest, {33}, 33},
    };
    for (const Case& c : cases) {
        Frame f(16, 16);
        std::vector<int32_t> vertices;
        // Every vertex sits at (1, 1), so only its depth differs.
        for (int32_t d : c.depths) vertices.insert(vertices.end(), {1, 1, d});
        ASSERT_EQ(f.run(CommandBuilder().block(c.kind, 1, kOneColor, c.flags, vertices, {}, {}, {0xFF}).words), 0);
        ASSERT_EQ(f.context.depthCount, 1) << c.name;
        EXPECT_EQ(f.context.depthKeys[0], c.key) << c.name;
    }
}

// The sort must order keys from largest to smallest. The test compares the sorted key sequence
// with std::stable_sort under the same farthest-first order, then checks that sortOrder is a
// permutation of 0..n-1.
TEST(FrameSort, FarthestFirstAndStableForEqualKeys) {
    Frame f(16, 16);
    std::mt19937 random(7);
    // The sizes run from an empty list and a single entry up to 5000.
    for (int32_t n : {0, 1, 2, 11, 12, 100, 5000}) {
        // Reserving and then setting depthCount by hand fills the list without queuing polygons.
        // depthCount is reset at the end so each size starts from an empty list.
        ASSERT_EQ(m3d_reserveDepth(f.get(), n), 1);
        f.context.depthCount = n;
        std::vector<int16_t> keys(n);
        // Every third key is random in -32..31, the next falls by one per index from 1000, and the
        // rest are 7.
        for (int32_t i = 0; i < n; i++) {
            // many repeats, and runs already in order, as a frame has them
            keys[i] = (int16_t)(i % 3 == 0 ? (int32_t)(random() % 64) - 32 : i % 3 == 1 ? 1000 - i : 7);
            f.context.depthKeys[i] = keys[i];
        }
        ASSERT_EQ(m3d_sortDepthList(f.get()), 1);
        std::vector<int32_t> expected(n);
        for (int32_t i = 0; i < n; i++) expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return keys[a] > keys[b]; });
        for (int32_t i = 0; i < n; i++)
            ASSERT_EQ(keys[f.context.sortOrder[i]], keys[expected[i]]) << "n " << n << " at " << i;
        std::vector<int32_t> seen(f.context.sortOrder, f.context.sortOrder + n);
        std::sort(seen.begin(), seen.end());
        for (int32_t i = 0; i < n; i++) ASSERT_EQ(seen[i], i) << "a permutation, n " << n;
        f.context.depthCount = 0;
    }
}

// Two overlapping triangles drawn in either submission order give the same picture,
// the nearer (smaller key) on top.
TEST(FrameSort, OverlapsDrawnBackToFront) {
    // render builds a 48 x 32 frame on background 0x2104, queues the three shapes in the given
    // order, draws them, and returns the frame.
    auto render = [](bool nearFirst) {
        auto f = std::make_unique<Frame>(48, 32, 0x2104);
        CommandBuilder b;
        b.origin(0, 0);
        auto nearer = [&] { b.block(3, 1, kOneColor, 0, {4, 4, 100, 40, 8, 100, 10, 28, 100}, {}, {}, {0xFF0000}); };
        auto farther = [&] { b.block(3, 1, kOneColor, 0, {44, 2, 200, 44, 30, 200, 6, 16, 200}, {}, {}, {0x0000FF}); };
        // a quad straddling both, its key the mean of 50 and 250
        auto middle = [&] {
            // The keys are red 100, the green quad (50 + 50 + 250 + 250) >> 2 = 150 and blue 200.
            // Drawn largest key first, red ends on top wherever they overlap.
            b.block(4, 1, kOneColor, 0, {20, 0, 50, 28, 0, 50, 28, 32, 250, 20, 32, 250}, {}, {}, {0x00FF00});
        };
        if (nearFirst) {
            nearer();
            middle();
            farther();
        } else {
            farther();
            middle();
            nearer();
        }
        b.draw();
        EXPECT_EQ(f->run(b.words), 0);
        return f;
    };
    auto a = render(true), b = render(false);
    // Equal pixels from both submission orders show that the picture depends on the keys alone.
    EXPECT_EQ(a->canvas.pixels, b->canvas.pixels);
    EXPECT_EQ(a->canvas.at(22, 12), 0xF800) << "red (key 100) over green (key 150)";
    EXPECT_EQ(a->canvas.at(24, 24), 0x07C0) << "green over blue (key 200)";
    EXPECT_EQ(a->canvas.at(40, 20), 0x001F);
    // comparePicture returns an empty string when the canvas matches the stored picture of that
    // name.
    EXPECT_EQ(e3t::comparePicture(a->canvas, "frame_sorted"), "");
}

// drawFigure returns 1 when there is nothing to draw. It returns 0 when it cannot draw, and in
// both 0 cases here it ends the frame.
TEST(FrameDraw, Results) {
    {
        // no vertices: 1, and the frame stays as it is
        Frame f(16, 16);
        ASSERT_NE(m3d_selectBatch(f.get(), 0, false), M3D_NO_BATCH);
        EXPECT_EQ(m3d_drawFigure(f.get()), 1);
        EXPECT_EQ(f.context.batchCount, 1);
    }
    {
        // no target: the frame is ended
        e3t::TestAllocator allocator;
        // A bare context has no target surface, unlike the one a Frame owns.
        m3d_Context c;
        m3d_initContext(&c, allocator.get());
        ASSERT_NE(m3d_selectBatch(&c, 0, false), M3D_NO_BATCH);
        EXPECT_EQ(m3d_drawFigure(&c), 0);
        EXPECT_EQ(c.batchCount, 0);
        m3d_releaseContext(&c);
        EXPECT_EQ(allocator.live, 0) << "release frees every store";
    }
    {
        // the sort's order array cannot be had: the frame is ended and nothing drawn
        Frame f(16, 16, 0);
        ASSERT_EQ(f.run(CommandBuilder().block(1, 1, kOneColor, 0, {1, 1, 0}, {}, {}, {0xFFFFFF}).words), 0);
        f.allocator.failAt = f.allocator.calls;
        EXPECT_EQ(m3d_drawFigure(f.get()), 0);
        EXPECT_EQ(f.context.depthCount, 0);
        // Pixel (1, 1), where the point would land, keeps the background 0.
        EXPECT_EQ(f.canvas.at(1, 1), 0);
    }
}

// The public draw entry takes the toon attribute and table from the texture in slot 0;
// without a target it draws nothing and keeps the frame for a later draw.
TEST(FrameDraw, ToonEntryFollowsTheTextureInSlotZero) {
    // Each case sets or clears the toon setting of tx.direct, puts it (or nothing) in slot 0 and
    // draws. The draw must set or clear M3D_ATTR_TOON to match, and it rewrites the table only
    // when toon is on.
    Frame f(16, 16);
    e3t::Textures tx;
    struct Case {
        const char* name;
        m3d_Texture* slot0;
        bool toon;
        int32_t threshold, high, low;
    } cases[] = {
        {"toon on", &tx.direct, true, 128, 255, 0},
        {"toon off", &tx.direct, false, 0, 0, 0},
        {"other values", &tx.direct, true, 0, 200, 100},
        {"no texture", nullptr, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.toon)
            m3d_setToonSetting(&tx.direct, c.threshold, c.high, c.low);
        else
            m3d_clearToonSetting(&tx.direct);
        // an empty slot is refused, and empties the set
        ASSERT_EQ(m3d_setTexture(f.get(), c.slot0), c.slot0 ? 1 : 0) << c.name;
        // renderAttribute starts opposite to the expected result, so each case shows the draw
        // changing it.
        f.context.renderAttribute = c.toon ? 0 : M3D_ATTR_TOON | M3D_ATTR_LIGHTING;
        uint8_t before[M3D_TOON_STEPS];
        memcpy(before, f.context.target.toonTable, sizeof before);
        // The expected table is built by m3d_setToonTable on a zeroed context from the same three
        // values.
        m3d_Context expected = {};
        if (c.toon) m3d_setToonTable(&expected, c.threshold, c.high, c.low);
        EXPECT_EQ(m3d_drawFigureWithToon(f.get()), 1) << c.name;
        EXPECT_EQ((f.context.renderAttribute & M3D_ATTR_TOON) != 0, c.toon) << c.name;
        if (!c.toon) {
            EXPECT_EQ(f.context.renderAttribute, (uint32_t)M3D_ATTR_LIGHTING) << c.name << ": others kept";
        }
        for (int i = 0; i < M3D_TOON_STEPS; i++)
            EXPECT_EQ(f.context.target.toonTable[i], c.toon ? expected.target.toonTable[i] : before[i])
                << c.name << " entry " << i;
    }
    // With a context that has no target, the draw returns 0 but still turns the toon bit on from
    // the slot-0 texture, and it keeps the open batch.
    m3d_setToonSetting(&tx.direct, 128, 255, 0);
    e3t::TestAllocator allocator;
    m3d_Context c;
    m3d_initContext(&c, allocator.get());
    ASSERT_EQ(m3d_setTexture(&c, &tx.direct), 1);
    ASSERT_NE(m3d_selectBatch(&c, 0, false), M3D_NO_BATCH);
    EXPECT_EQ(m3d_drawFigureWithToon(&c), 0) << "no target";
    EXPECT_EQ(c.batchCount, 1) << "the frame is kept";
    EXPECT_NE(c.renderAttribute & M3D_ATTR_TOON, 0u);
    // Slot 0 is emptied in both contexts before tx goes out of scope.
    m3d_setTexture(&c, nullptr);
    m3d_releaseContext(&c);
    m3d_setTexture(f.get(), nullptr);
}

// A batch whose extra texture is the 64 x 64 shaded one loses M3D_RW_ENVIRONMENT when the figure
// is rendered. The batch with tx.environment keeps it.
TEST(FrameDraw, EnvironmentNeedsAnEnvironmentTexture) {
    Frame f(32, 32);
    e3t::Textures tx;
    m3d_Texture wrong;  // 64 x 64 but shaded: flags 134
    m3d_initTexture(&wrong, nullptr);
    m3d_wrapTexture(&wrong, tx.envmap.data(), 64, 64, 64, M3D_FORMAT_COLOR16);
    wrong.renderFlags = M3D_TEXFLAGS_64 | M3D_TEXFLAGS_SHADED;
    // The extra texture is taken when a batch is selected, so changing it between the two selects
    // gives two batches.
    f.context.extraTexture = &wrong;
    ASSERT_NE(m3d_selectBatch(f.get(), M3D_RW_ENVIRONMENT, false), M3D_NO_BATCH);
    f.context.extraTexture = &tx.environment;
    ASSERT_NE(m3d_selectBatch(f.get(), M3D_RW_ENVIRONMENT, false), M3D_NO_BATCH) << "another extra texture";
    ASSERT_EQ(f.context.batchCount, 2);
    // m3d_renderFigure settles each batch's renderMask and renderFlags. The top byte of
    // renderFlags carries the texture's flags, 134 for the shaded texture and 6 for
    // tx.environment.
    m3d_renderFigure(f.get());
    EXPECT_EQ(f.context.batches[0].renderMask & M3D_RW_ENVIRONMENT, 0u);
    EXPECT_EQ(f.context.batches[0].renderFlags >> 24, 134u);
    EXPECT_EQ(f.context.batches[1].renderMask & M3D_RW_ENVIRONMENT, (uint32_t)M3D_RW_ENVIRONMENT);
    EXPECT_EQ(f.context.batches[1].renderFlags >> 24, 6u);
    // The context is left holding no pointer to the local texture before the frame ends.
    f.context.extraTexture = nullptr;
    m3d_endFrame(f.get());
}

// Shapes crossing each edge of the surface, drawn through the parallel projection; the
// same scene again inside a clip rectangle set by command.
TEST(FramePictures, ScreenEdges) {
    // origin(32, 24) puts model (0, 0) at the centre of the 64 x 48 surface, so screen = model +
    // (32, 24). The left triangle's (-20, 0) lands at (12, 24) and its other corners at x -8.
    auto scene = [](CommandBuilder& b) {
        b.origin(32, 24);
        b.block(3, 4, kColorEach, 0, {-40, -10, 0, -20, 0,   0, -40, 10,  0,   // off the left edge
                                      40,  -14, 0, 20,  -4,  0, 45,  12,  0,   // off the right edge
                                      -12, -30, 0, 12,  -30, 0, 0,   -14, 0,   // off the top
                                      -20, 16,  0, 20,  40,  0, -8,  60,  0},  // off the bottom
                {}, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
        // The two lines run from (-8, -6) to (72, 54) and from (22, 54) to (82, 22) on screen, and
        // both leave the surface.
        b.block(2, 2, kOneColor, 0, {-40, -30, 0, 40, 30, 0, -10, 30, 0, 50, -2, 0}, {}, {}, {0xFFFFFF});
        // The three points land at (0, 0), (63, 47) and (64, 24). The last is one pixel past the
        // right edge.
        b.block(1, 3, kOneColor, 0, {-32, -24, 0, 31, 23, 0, 32, 0, 0}, {}, {}, {0x00FFFF});
        b.draw();
    };
    Frame full(64, 48, 0x2104);
    CommandBuilder b;
    scene(b);
    ASSERT_EQ(full.run(b.words), 0);
    EXPECT_EQ(full.canvas.at(0, 24), 0xF800) << "the left triangle reaches x 0";
    EXPECT_EQ(full.canvas.at(63, 20), 0x07C0) << "the right triangle, between its edges at x 63";
    EXPECT_EQ(full.canvas.at(32, 0), 0x001F);
    EXPECT_EQ(full.canvas.at(20, 47), 0xFFC0) << "row 47 of the bottom triangle spans x 14 to 23";
    EXPECT_EQ(full.canvas.at(0, 0), 0x07DF) << "the point at the corner";
    EXPECT_EQ(full.canvas.at(63, 47), 0x07DF);
    EXPECT_EQ(e3t::comparePicture(full.canvas, "frame_edges"), "");

    Frame clipped(64, 48, 0x2104);
    CommandBuilder c;
    // The clip is left, top, right, bottom, with right and bottom excluded. The loop expects x
    // 0..53 and y 8..39 to match the unclipped picture and every other pixel to stay background.
    c.clip(-5, 8, 54, 40);
    scene(c);
    ASSERT_EQ(clipped.run(c.words), 0);
    EXPECT_EQ(clipped.context.target.clipLeft, 0) << "a negative left is cut to the surface";
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            bool inside = x < 54 && y >= 8 && y < 40;
            ASSERT_EQ(clipped.canvas.at(x, y), inside ? full.canvas.at(x, y) : 0x2104) << x << "," << y;
        }
}

// A textured floor running from behind the eye into the distance, cut at the near
// plane, and a flat triangle cut at the far plane.
TEST(FramePictures, NearAndFarPlanes) {
    Frame f(96, 72, 0x2104);
    e3t::Textures tx;
    // The floor quad is textured through slot 0 with tx.direct. The projection centre is (48, 36).
    ASSERT_EQ(m3d_setTexture(f.get(), &tx.direct), 1);
    CommandBuilder b;
    b.perspectiveAngle(10, 500, 1024).origin(48, 36);
    b.block(4, 1, kTexCoords, 0, {-100, 30, -20, 100, 30, -20, 100, 30, 400, -100, 30, 400}, {},
            {0, 255, 255, 255, 255, 0, 0, 0});
    b.block(3, 1, kOneColor, 0, {-60, -20, 300, 20, -30, 900, 10, 10, 300}, {}, {}, {0xFF8000});
    b.draw();
    ASSERT_EQ(f.run(b.words), 0);
    // the floor's far edge at z 400 lies 48 x 30 / 400 = 3.6 rows below the centre
    EXPECT_EQ(f.canvas.at(48, 38), 0x2104);
    EXPECT_NE(f.canvas.at(48, 41), 0x2104);
    // every pixel of the bottom row shows the floor: at row 71 the floor is at z = 41
    for (int x = 0; x < 96; x++) ASSERT_NE(f.canvas.at(x, 71), 0x2104) << x;
    EXPECT_EQ(f.canvas.at(0, 71) & 0x20, 0);
    // the triangle is cut at z 500 to a sliver from (38, 33) to (49, 37); its tip toward
    // (20, -30, 900) would have reached row 32 at x 50
    EXPECT_EQ(f.canvas.at(41, 33), 0xFC00);
    EXPECT_EQ(f.canvas.at(50, 32), 0x2104);
    EXPECT_EQ(e3t::comparePicture(f.canvas, "frame_planes"), "");
}

}  // namespace
