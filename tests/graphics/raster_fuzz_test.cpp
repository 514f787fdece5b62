// Random primitives with coordinates and sizes from the whole int range: nothing may be
// written outside the clip cut to the surface. Run under AddressSanitizer as well, which
// also catches a write past the canvas's guard cells.
#include "graphics/gfx2d.h"

#include "canvas.h"
#include "platform/bitmap_font.h"
#include "support/lowmem_fixture.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <random>

namespace {

// A pixel that still holds this value after drawing counts as untouched, so every other value
// counts as a write by the primitive.
const uint16_t kBackground = 0x0001;

// Deterministic source of test values from a seeded mt19937: the same seed gives the same rounds,
// so a failing round number can be reproduced.
class Coordinates {
public:
    explicit Coordinates(uint32_t start) : rng_(start) {}
    // Anything from the int range, near the surface, moderately far, or an extreme.
    int32_t any() {
        // Six cases picked by the generator's output: case 1 gives -60..99 and the default gives
        // -10..49, both around the 40 x 30 canvas; case 2 gives -700000..700000 and case 4 gives
        // -2000..1999.
        switch (rng_() % 6) {
            case 0:
                // The full 32-bit output reinterpreted as signed, so any int can come out,
                // negatives included.
                return (int32_t)rng_();
            case 1:
                return (int32_t)(rng_() % 160) - 60;
            case 2:
                return (int32_t)(rng_() % 1400001) - 700000;
            case 3: {
                // These values sit where adding a width, a radius or a step to them overflows int,
                // or at the edges of the int16 range.
                static const int32_t extremes[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 0, -1, 1, 32767, -32768};
                return extremes[rng_() % 9];
            }
            case 4:
                return (int32_t)(rng_() % 4000) - 2000;
            default:
                return (int32_t)(rng_() % 60) - 10;
        }
    }
    // A width or height: mostly small, else anything.
    int32_t size() { return rng_() % 2 ? (int32_t)(rng_() % 50) : any(); }
    // Result lies in 0..n-1; n must be positive, since a modulo by zero is undefined.
    int32_t below(int32_t n) { return (int32_t)(rng_() % (uint32_t)n); }
    // Four int16 values in the ranges -20..39, -15..34, -5..64 and -5..54, so a clip may hang off
    // the canvas or have zero or negative extent.
    MkClip clip() {
        return {(int16_t)(below(60) - 20), (int16_t)(below(50) - 15), (int16_t)(below(70) - 5),
                (int16_t)(below(60) - 5)};
    }

private:
    std::mt19937 rng_;
};

// What the primitive may touch: the clip (or the surface) cut to the surface.
bool allowed(const MkClip* clip, int x, int y) {
    // Without a clip the whole canvas is allowed; writes beyond it are caught by the guard check
    // instead.
    if (clip == nullptr) return true;
    // The allowed region is [x, x+width) by [y, y+height); a zero or negative width or height
    // allows nothing. For example, x = -5 and width = 10 allow columns 0..4 only.
    return x >= clip->x && x < clip->x + clip->width && y >= clip->y && y < clip->y + clip->height;
}

TEST(RasterFuzz, NoPrimitiveWritesOutsideTheClip) {
    // The font layer must be running for FontDrawChars in kind 16; it is stopped at the end of the
    // test.
    ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
    Coordinates r(20260812);
    LowVector<uint16_t> spritePixels(7 * 5);
    for (size_t i = 0; i < spritePixels.size(); i++) spritePixels[i] = (uint16_t)(i * 0x0841 | (i & 1 ? 0x20 : 0));
    MkSurface sprite = {spritePixels.data(), 7, 5, 1, 0};
    std::vector<uint32_t> argb(7 * 5);
    for (size_t i = 0; i < argb.size(); i++) argb[i] = (uint32_t)(i * 0x07050301u);
    // A code point beyond ASCII and a newline are included, so the font code gets more than plain
    // letters.
    const uint16_t text[] = {'A', 'g', ' ', 0x3042, '\n', 'Z'};
    // Counts, for each kind, the rounds that changed at least one pixel.
    int drawn[17] = {};
    for (int round = 0; round < 30000; round++) {
        // A fresh canvas each round, so pixels left by an earlier round cannot hide or fake a
        // write.
        Canvas canvas(40, 30, kBackground);
        MkClip clipRecord = r.clip();
        const MkClip* clip = r.below(2) == 0 ? nullptr : &clipRecord;
        MkSurface* s = &canvas.surface;
        // Kinds cycle in order, so each of the 17 gets about 30000 / 17 = 1764 rounds.
        int kind = round % 17;
        // most rounds lie near the surface, one value of them often from anywhere in the
        // int range; the others draw every value from anywhere
        bool near = r.below(10) < 6;
        // For kinds 2 to 11, c and d are drawn from the size ranges: 0..49 in near rounds instead
        // of -20..59.
        bool sized = kind >= 2 && kind <= 11;
        auto pick = [&](bool isSize) {
            // Near rounds give coordinates -20..59 and sizes 0..49; the other rounds use any() and
            // size().
            return !near ? (isSize ? r.size() : r.any()) : isSize ? r.below(50) : r.below(80) - 20;
        };
        int32_t v[6] = {pick(false), pick(false), pick(sized), pick(sized), pick(false), pick(false)};
        // About 30% of near rounds replace one of the six values with any(), which mixes one
        // extreme into otherwise ordinary input.
        if (near && r.below(10) < 3) v[r.below(6)] = r.any();
        const int32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5];
        switch (kind) {
            case 0:
                gfx2d_drawLine(s, clip, kInk, a, b, c, d);
                break;
            case 1:
                gfx2d_drawLineDotted(s, clip, kInk, a, b, c, d);
                break;
            case 2:
                gfx2d_drawRect(s, clip, kInk, a, b, c, d);
                break;
            case 3:
                gfx2d_drawRectDotted(s, clip, kInk, a, b, c, d);
                break;
            case 4:
                gfx2d_fillRect(s, clip, kInk, a, b, c, d);
                break;
            case 5: {
                int32_t xs[5] = {a, c, e, r.any(), r.any()}, ys[5] = {b, d, f, r.any(), r.any()};
                // Three to five vertices; the fourth and fifth always come from any().
                gfx2d_fillTriangle(s, clip, kInk, xs, ys, 3 + r.below(3));
                break;
            }
            case 6:
                // Each radius is either e or f, possibly huge, or a small 0..39, chosen
                // independently.
                gfx2d_drawRoundRect(s, clip, kInk, a, b, c, d, r.below(2) ? e : r.below(40),
                                    r.below(2) ? f : r.below(40));
                break;
            case 7:
                gfx2d_drawRoundRectDotted(s, clip, kInk, a, b, c, d, r.below(40), r.below(40));
                break;
            case 8:
                gfx2d_fillRoundRect(s, clip, kInk, a, b, c, d, r.below(2) ? e : r.below(40),
                                    r.below(2) ? f : r.below(40));
                break;
            case 9:
                gfx2d_drawArc(s, clip, kInk, a, b, c, d, e, f);
                break;
            case 10:
                // Angles lie in -360..359 and -400..399, so both reach beyond a full turn.
                gfx2d_drawArcDotted(s, clip, kInk, a, b, c, d, r.below(720) - 360, r.below(800) - 400);
                break;
            case 11:
                gfx2d_fillArc(s, clip, kInk, a, b, c, d, r.below(2) ? e : r.below(720) - 360,
                              r.below(2) ? f : r.below(800) - 400);
                break;
            case 12:
                gfx2d_drawImage(s, clip, a, b, &sprite);
                break;
            case 13:
            case 14: {
                // mostly a region inside the 7 x 5 source, sometimes anything
                bool wild = r.below(4) == 0;
                int32_t sx = wild ? r.any() : r.below(7), sy = wild ? r.any() : r.below(5);
                // The width and height are bounded so the region can end exactly at the source
                // edge: with sx = 6, sw is 0 or 1, and 6 + 1 = 7.
                int32_t sw = wild ? r.any() : r.below(8 - sx), sh = wild ? r.any() : r.below(6 - sy);
                if (kind == 13) {
                    gfx2d_drawImageRegion(s, clip, a, b, &sprite, sx, sy, sw, sh, r.below(8));
                } else {
                    Gfx2dArgbSource src = {argb.data(), 7, 5, r.below(2) ? 2u : 0u};
                    gfx2d_drawArgbRegion(s, clip, a, b, &src, sx, sy, sw, sh, r.below(8));
                }
                break;
            }
            case 15:
                gfx2d_argbToSurface(s, clip, a, b, argb.data(), r.below(8), r.below(6), r.below(2));
                break;
            case 16:
                FontDrawChars(s, clip, FontGetDefaultRecord(0, 0, 0, 0), text, 6, a, b, kInk);
                break;
        }
        // Guards are checked before the pixels, so a write beyond the canvas is reported as such.
        ASSERT_TRUE(canvas.guardsIntact()) << "kind " << kind << " round " << round;
        bool wrote = false;
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 40; x++) {
                // Any changed pixel counts here, inside the allowed region or not.
                wrote |= canvas.at(x, y) != kBackground;
                if (!allowed(clip, x, y)) {
                    ASSERT_EQ(kBackground, canvas.at(x, y))
                        << "kind " << kind << " round " << round << " wrote (" << x << "," << y << ") with " << a << " "
                        << b << " " << c << " " << d << " " << e << " " << f;
                }
            }
        // The bool adds 0 or 1.
        drawn[kind] += wrote;
    }
    // the inputs reach the writers of every primitive, not only its refusals
    for (int kind = 0; kind < 17; kind++) EXPECT_GT(drawn[kind], 30) << "kind " << kind;
    // Pairs with FontLayerStart at the top of the test.
    FontLayerStop();
}

}  // namespace
