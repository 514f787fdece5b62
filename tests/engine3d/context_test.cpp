// The engine context: initial state, targets and their clip, the texture set, reference
// counts, release.
#include <gtest/gtest.h>

#include "engine3d/context_fixture.h"
#include "engine3d/engine3d_support.h"
#include "engine3d/m3d_context.h"
#include "engine3d/m3d_light.h"
#include "engine3d/m3d_raster.h"
#include "engine3d/m3d_texture.h"

namespace {

using e3t::Engine;
using e3t::TestAllocator;

// A 256 x 256 16-bit texture over the test's own texels.
struct WrappedTexture {
    // The texels belong to the struct; the texture only wraps them, so the struct must outlive
    // every use of the texture.
    std::vector<uint16_t> texels;
    m3d_Texture texture;
    // Allocates size * size texels, with the pitch equal to the width. The allocator may be null.
    WrappedTexture(int32_t size, m3d_Allocator* a = nullptr) : texels((size_t)size * size) {
        m3d_initTexture(&texture, a);
        m3d_wrapTexture(&texture, texels.data(), size, size, size, M3D_FORMAT_COLOR16);
    }
};

TEST(Context, InitialState) {
    Engine e;
    const m3d_Context& c = e.context;
    EXPECT_EQ(c.clipLeft, 0);
    EXPECT_EQ(c.clipRight, 4096);
    EXPECT_EQ(c.clipBottom, 4096);
    EXPECT_EQ(c.target.clipRight, 0) << "no target yet";
    EXPECT_EQ(m3d_getAttribute(&c), M3D_ATTR_BLENDING);
    EXPECT_EQ(c.target.surface, nullptr);
    EXPECT_EQ(c.openBatchTextured, -1);
    EXPECT_EQ(c.openBatchUntextured, -1);
    EXPECT_EQ(c.ambient, 0);
    EXPECT_EQ(c.light[2], -4096);
    EXPECT_EQ(c.combinedValid, 1);
    EXPECT_EQ(c.viewMatrix[0], 4096);
    EXPECT_EQ(c.viewMatrix[5], 4096);
    EXPECT_EQ(c.viewMatrix[3], 0);
    // The first 16 entries are 15 and the remaining 16 are 31.
    for (int i = 0; i < 32; i++) EXPECT_EQ(c.target.toonTable[i], i < 16 ? 15 : 31) << i;
    EXPECT_EQ(e.allocator.live, 0) << "initialisation allocates nothing";
}

TEST(Context, TargetSurfaceAndClip) {
    // Each case sets a clip rect on a fresh context, then a 176 x 208 surface, and checks the clip
    // derived for the target.
    struct Case {
        const char* name;
        int32_t l, t, r, b;      // requested
        int32_t cl, ct, cr, cb;  // derived on a 176 x 208 surface
    };
    // Negative edges become 0 and edges beyond the surface become its size. A right edge below the
    // left is kept as given, and a left edge beyond the width gives an empty rect at 176, 208.
    const Case cases[] = {
        {"default", 0, 0, 4096, 4096, 0, 0, 176, 208},
        {"negative left and top", -5, -9, 100, 100, 0, 0, 100, 100},
        {"right beyond width", 10, 10, 500, 50, 10, 10, 176, 50},
        {"right below left kept", 50, 10, 20, 40, 50, 10, 20, 40},
        {"left beyond width", 300, 300, 400, 400, 176, 208, 176, 208},
        {"saturated", -100000, -100000, 100000, 100000, 0, 0, 176, 208},
    };
    std::vector<uint16_t> pixels(176 * 208);
    for (const Case& c : cases) {
        Engine e;
        // The clip is set before the surface; the target's clip is worked out when the surface is
        // set.
        m3d_setClipRect(&e.context, c.l, c.t, c.r, c.b);
        m3d_setTargetSurface(&e.context, 176, 208, 176, pixels.data());
        const m3d_RenderTarget& t = e.context.target;
        EXPECT_EQ(t.surface, &e.context.targetView) << c.name;
        EXPECT_EQ(t.clipLeft, c.cl) << c.name;
        EXPECT_EQ(t.clipTop, c.ct) << c.name;
        EXPECT_EQ(t.clipRight, c.cr) << c.name;
        EXPECT_EQ(t.clipBottom, c.cb) << c.name;
    }
    Engine e;
    // The context's own clip is saturated to the 16-bit range: -100000 becomes -32768 and 100000
    // becomes 32767.
    m3d_setClipRect(&e.context, -100000, 0, 100000, 70000);
    EXPECT_EQ(e.context.clipLeft, -32768);
    EXPECT_EQ(e.context.clipRight, 32767);
    // Neither refused surface replaces the target, which is still none here.
    m3d_setTargetSurface(&e.context, 10, 10, 10, nullptr);
    EXPECT_EQ(e.context.target.surface, nullptr) << "a null surface is ignored";
    m3d_setTargetSurface(&e.context, 10, 10, 5, pixels.data());
    EXPECT_EQ(e.context.target.surface, nullptr) << "a pitch below the width is ignored";
}

TEST(Context, TargetTexture) {
    Engine e;
    EXPECT_EQ(m3d_setTargetTexture(&e.context, nullptr), 0);
    m3d_Texture texture;
    m3d_initTexture(&texture, e.allocator.get());
    // A fresh texture becomes a 256 x 256 render texture with renderFlags 8, and the context takes
    // one reference to it.
    ASSERT_EQ(m3d_setTargetTexture(&e.context, &texture), 1) << "made into a blank render texture";
    EXPECT_EQ(texture.renderFlags, 8);
    EXPECT_EQ(texture.refCount, 1);
    EXPECT_EQ(e.context.target.clipRight, 256);
    EXPECT_EQ(e.context.targetView.pixels, texture.texels.pixels);

    // a texture in use elsewhere cannot be made a render texture
    m3d_Texture busy;
    m3d_initTexture(&busy, e.allocator.get());
    busy.refCount = 1;
    EXPECT_EQ(m3d_setTargetTexture(&e.context, &busy), 0);
    EXPECT_EQ(e.context.targetTexture, &texture) << "the old target stays";

    // the caller's surface replaces the texture and drops its reference
    std::vector<uint16_t> pixels(64);
    m3d_setTargetSurface(&e.context, 8, 8, 8, pixels.data());
    EXPECT_EQ(texture.refCount, 0);
    EXPECT_EQ(e.context.targetTexture, nullptr);
    // Released by the test because its texels came from the engine's allocator.
    m3d_releaseTexture(&texture);
}

TEST(Context, TextureSet) {
    Engine e;
    WrappedTexture big(256), small(64), other(256);
    // A 64 x 64 texture is refused, returning 0 and leaving slot 0 empty; the 256 x 256 texture is
    // taken with one reference.
    EXPECT_EQ(m3d_setTexture(&e.context, &small.texture), 0);
    EXPECT_EQ(e.context.textures[0], nullptr);
    EXPECT_EQ(m3d_setTexture(&e.context, &big.texture), 1);
    EXPECT_EQ(big.texture.refCount, 1);

    // Slots are filled in list order. A refused slot becomes null and makes the call return 0,
    // while the other slots still take their textures and references move to match.
    m3d_Texture* list3[] = {&other.texture, &small.texture, &big.texture};
    m3d_TextureList three = {3, list3};
    EXPECT_EQ(m3d_setTextures(&e.context, &three), 0) << "slot 1 refuses the 64 x 64 texture";
    EXPECT_EQ(e.context.textures[0], &other.texture);
    EXPECT_EQ(e.context.textures[1], nullptr);
    EXPECT_EQ(e.context.textures[2], &big.texture);
    EXPECT_EQ(big.texture.refCount, 1) << "dropped from slot 0, taken in slot 2";
    EXPECT_EQ(small.texture.refCount, 0);

    // A count of 17 is refused as a whole, leaving every slot as it was.
    m3d_Texture* list17[17] = {};
    m3d_TextureList tooMany = {17, list17};
    EXPECT_EQ(m3d_setTextures(&e.context, &tooMany), 0);
    EXPECT_EQ(e.context.textures[0], &other.texture) << "a count above 16 changes nothing";
    // A null list empties all slots, drops their references and returns 1.
    EXPECT_EQ(m3d_setTextures(&e.context, nullptr), 1);
    EXPECT_EQ(e.context.textures[0], nullptr);
    EXPECT_EQ(other.texture.refCount, 0);
    EXPECT_EQ(big.texture.refCount, 0);

    // The extra texture takes the 64 x 64 texture. The 256 x 256 one is refused, yet it still
    // clears the slot and drops the earlier texture's reference.
    EXPECT_EQ(m3d_setExtraTexture(&e.context, &small.texture), 1);
    EXPECT_EQ(small.texture.refCount, 1);
    EXPECT_EQ(m3d_setExtraTexture(&e.context, &big.texture), 0);
    EXPECT_EQ(e.context.extraTexture, nullptr);
    EXPECT_EQ(small.texture.refCount, 0);
}

TEST(Context, ReferenceCountsStopAtZero) {
    // The first word is the reference count. The second word checks that the calls never touch
    // memory past the count.
    int32_t object[2] = {0, 99};
    m3d_dropRef(object);
    EXPECT_EQ(object[0], 0);
    m3d_takeRef(object);
    m3d_takeRef(object);
    m3d_dropRef(object);
    EXPECT_EQ(object[0], 1);
    m3d_takeRef(nullptr);
    m3d_dropRef(nullptr);
    EXPECT_EQ(object[1], 99);
}

TEST(Context, AttributeSwitchesAnswerThePreviousWord) {
    Engine e;
    // The word starts at 8. Lighting with low byte 1 returns 8 and sets 1 (9); environment returns
    // 9 and sets 2 (11); blending with low byte 0 returns 11 and clears 8, leaving 3.
    EXPECT_EQ(m3d_setLightingAllowed(&e.context, 0x101), 8u);
    EXPECT_EQ(m3d_setEnvironmentAllowed(&e.context, 1), 9u);
    EXPECT_EQ(m3d_setBlendingAllowed(&e.context, 0x100), 11u) << "only the low byte counts";
    EXPECT_EQ(m3d_getAttribute(&e.context), 3u);
}

TEST(Context, ReleaseFreesEverything) {
    Engine* e = new Engine;
    std::vector<uint16_t> pixels(64);
    m3d_setTargetSurface(&e->context, 8, 8, 8, pixels.data());
    // Finding a shade ramp allocates one block, which the live count of 1 confirms.
    ASSERT_GE(m3d_findShadeRamp(&e->context, 0xF800), 0);
    EXPECT_EQ(e->allocator.live, 1);
    WrappedTexture big(256);
    m3d_setTexture(&e->context, &big.texture);
    m3d_releaseContext(&e->context);
    EXPECT_EQ(e->allocator.live, 0);
    EXPECT_EQ(big.texture.refCount, 0);
    EXPECT_EQ(e->context.allocator, nullptr);
    // Re-initialised so that the Engine destructor releases a valid context a second time.
    m3d_initContext(&e->context, e->allocator.get());
    delete e;
}

}  // namespace
