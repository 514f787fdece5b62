/*
 * Exercises the font layer, which a start binds to a FontRenderer (open, close, advance, right
 * bearing, draw) and which then answers record lookups by face, style and size, measures, fits and
 * draws UTF-16 text onto Canvas surfaces. Fixture tests start on the bitmap renderer and stop
 * after each test; the plain tests start and stop the layer themselves because each needs its own
 * renderer, a lazy start, or the FreeType renderer. Counting renderers show which calls reach the
 * renderer and which are served from the layer's ASCII glyph cache and width store. The calls the
 * tests rely on run in this order: start, then lookups, measuring and drawing, then stop.
 */
#include "platform/font.h"
#include "platform/font_freetype.h"

#include "graphics/canvas.h"
#include "platform/bitmap_font.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <thread>

namespace {

class FontLayerTest : public ::testing::Test {
protected:
    // ASSERT_EQ inside SetUp ends the test at once if the start fails, so no test body runs
    // against a layer without records.
    void SetUp() override { ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer())); }
    void TearDown() override { FontLayerStop(); }
    // Copies each char of s into one 16-bit unit with no terminator, so text("ABC") has size 3.
    static std::vector<uint16_t> text(const char* s) { return std::vector<uint16_t>(s, s + strlen(s)); }
};

// The cases fit index = face/32*24 + style*3 + (size-1): face 64, style 1, size 3 gives 48+3+2 =
// 53, and face 32, style 6, size 1 gives 24+18+0 = 42. Sizes 1..3 give heights 14, 16 and 18. Size
// 0 and any face, style or size out of range fall back to record 0.
TEST_F(FontLayerTest, SeventyTwoRecordsAndTheIndexRule) {
    struct Case {
        const char* name;
        int face, style, size;
        int index, height;
    } cases[] = {
        {"default", 0, 0, 0, 0, 14},
        {"size number 1 of the default face", 0, 0, 1, 0, 14},
        {"medium", 0, 0, 2, 1, 16},
        {"proportional bold large", 64, 1, 3, 53, 18},
        {"monospace italic underlined small", 32, 6, 1, 24 + 18, 14},
        {"unknown face", 96, 0, 2, 0, 14},
        {"unknown size", 0, 0, 4, 0, 14},
        {"unknown style", 0, 8, 2, 0, 14},
    };
    for (const auto& c : cases) {
        MkFont* f = FontLookup(c.face, c.style, c.size);
        ASSERT_NE(nullptr, f) << c.name;
        EXPECT_EQ(c.index, f->index) << c.name;
        EXPECT_EQ(c.height, f->height) << c.name;
        // Every record splits its height exactly into ascent and descent.
        EXPECT_EQ(f->height, f->ascent + f->descent) << c.name;
    }
    // The default record is one pointer whatever is passed, the same one a lookup of face 0, style
    // 0, size 0 returns.
    MkFont* d = FontGetDefaultRecord(64, 7, 0x30, 0);
    EXPECT_EQ(FontLookup(0, 0, 0), d) << "one record whatever is asked";
    EXPECT_EQ(14, d->height);
}

// With this renderer an ASCII advance is 3 + code % 3 ('A' is 3+2 = 5, 'B' is 3+0 = 3), a blank is
// 2, a wide character is 12, and FontMeasureChars counts a line feed as 0, so "A\nB" is 5+0+3 = 8.
TEST_F(FontLayerTest, WidthsAddUpAndALineFeedTakesNoRoom) {
    MkFont* f = FontGetDefaultRecord(0, 0, 0, 0);
    struct Case {
        const char* name;
        std::vector<uint16_t> chars;
        int width;
    } cases[] = {
        {"empty", {}, 0},
        {"A (65: 3 + 2)", {'A'}, 5},
        {"AB", {'A', 'B'}, 5 + 3},
        {"blank", {' '}, 2},
        {"line feed", {'\n'}, 0},
        {"A, line feed, B", {'A', '\n', 'B'}, 8},
        {"a wide character", {0x3042}, 12},
        {"mixed", {'a', 0x3042, 'z'}, (3 + 97 % 3) + 12 + (3 + 122 % 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.width, FontMeasureChars(f, c.chars.data(), (int32_t)c.chars.size())) << c.name;
}

TEST_F(FontLayerTest, FitCountsTheCharactersBeforeTheFirstThatOverflows) {
    MkFont* f = FontGetDefaultRecord(0, 0, 0, 0);
    // Running totals are 5, 8 and 12. A width counts a character as fitting when the total up to
    // that character is no greater than it, so 7 fits one and 8 fits two. A negative width fits
    // none.
    std::vector<uint16_t> abc = text("ABC");  // 5, 3, 4
    struct Case {
        int width, fit;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {11, 2}, {12, 3}, {INT_MAX, 3}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.fit, FontFitChars(f, abc.data(), 3, c.width)) << "width " << c.width;
}

// Both lookups draw 'A' from the cached default-font glyph. The size-3 underlined record therefore
// neither draws its underline for 'A' nor changes the width of 5.
TEST_F(FontLayerTest, AsciiComesFromTheCacheInTheDefaultFontWhateverFontIsAsked) {
    MkFont* plain = FontLookup(0, 0, 0);
    MkFont* underlined = FontLookup(0, 4, 3);
    uint16_t a = 'A', wide = 0x3042;
    Canvas viaDefault(20, 20), viaUnderlined(20, 20);
    FontDrawChars(&viaDefault.surface, nullptr, plain, &a, 1, 1, 1, 0xFFFF);
    FontDrawChars(&viaUnderlined.surface, nullptr, underlined, &a, 1, 1, 1, 0xFFFF);
    EXPECT_EQ(viaDefault.picture(), viaUnderlined.picture());
    EXPECT_EQ(5, FontMeasureChars(underlined, &a, 1)) << "the cached width";

    // 'A' = 0b1000001 at (1, 1): bit 0 along the glyph's row 1, the stem in rows 2..9
    Points a_pixels = {{1, 2}};
    // The stem is glyph rows 2..9, drawn at y 3..10 because the glyph starts at y = 1.
    for (int y = 3; y <= 10; y++) a_pixels.push_back({1, y});
    EXPECT_EQ(a_pixels, viaDefault.marked()) << viaDefault.picture();

    // 0x3042 is not ASCII, so it is drawn with the underlined record itself. On row 16 the
    // underline covers columns 0..15 and stops at column 16.
    Canvas wideCanvas(24, 20);
    FontDrawChars(&wideCanvas.surface, nullptr, underlined, &wide, 1, 0, 0, 0xFFFF);
    for (int x = 0; x < 16; x++) EXPECT_NE(0, wideCanvas.at(x, 16)) << "underline of the 18-pixel font, column " << x;
    EXPECT_EQ(0, wideCanvas.at(16, 16));
}

// FontMeasureRun and FontDrawRun treat a line feed as a blank of width 2, where FontMeasureChars
// gives it 0, so the run is 12+2+12 = 26 and draws like the spaced copy.
TEST_F(FontLayerTest, ControlCodesInARunAreBlanks) {
    MkFont* f = FontGetDefaultRecord(0, 0, 0, 0);
    uint16_t run[] = {0x3042, '\n', 0x3042};
    uint16_t spaced[] = {0x3042, ' ', 0x3042};
    EXPECT_EQ(12 + 2 + 12, FontMeasureRun(f, run, 3));
    Canvas a(40, 16), b(40, 16);
    FontDrawRun(&a.surface, nullptr, f, run, 3, 0, 0, 0xFFFF);
    FontDrawRun(&b.surface, nullptr, f, spaced, 3, 0, 0, 0xFFFF);
    EXPECT_EQ(b.picture(), a.picture());
    // italic runs add the last character's overhang
    MkFont* italic = FontLookup(0, 2, 1);
    uint16_t odd = 'A', even = 'B';
    EXPECT_EQ(5 + 1, FontMeasureRun(italic, &odd, 1));
    EXPECT_EQ(3, FontMeasureRun(italic, &even, 1));
}

TEST_F(FontLayerTest, DrawingIsCutToTheSurfaceAndTheClip) {
    MkFont* f = FontGetDefaultRecord(0, 0, 0, 0);
    std::vector<uint16_t> s = {'H', 0x3042, 'i', 0x3044};
    Canvas whole(40, 20);
    FontDrawChars(&whole.surface, nullptr, f, s.data(), 4, 2, 3, 0xFFFF);
    // The clip is x, y, width, height, so it keeps columns 4..13 and rows 5..10, the same box the
    // loop below tests.
    MkClip clip = {4, 5, 10, 6};
    Canvas cut(40, 20);
    EXPECT_EQ(0, FontDrawChars(&cut.surface, &clip, f, s.data(), 4, 2, 3, 0xFFFF));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) {
            bool inside = x >= 4 && x < 14 && y >= 5 && y < 11;
            // Inside the clip each pixel must match the unclipped drawing exactly, and outside it
            // the canvas must stay blank.
            EXPECT_EQ(inside ? whole.at(x, y) : 0, cut.at(x, y)) << x << "," << y;
        }
    struct Case {
        const char* name;
        int x, y;
    } far[] = {{"far left", INT_MIN, 0}, {"far right", INT_MAX, 0}, {"far up", 0, INT_MIN},
               {"far down", 0, INT_MAX}, {"partly left", -7, 0},    {"partly right", 36, 10}};
    for (const auto& c : far) {
        Canvas canvas(40, 20);
        EXPECT_EQ(0, FontDrawChars(&canvas.surface, nullptr, f, s.data(), 4, c.x, c.y, 0xFFFF)) << c.name;
        EXPECT_TRUE(canvas.guardsIntact()) << c.name;
    }
    Canvas image(10, 10);
    // A surface with writable cleared, like a null surface, makes the draw return -1 and leaves
    // every pixel untouched.
    image.surface.writable = 0;
    EXPECT_EQ(-1, FontDrawChars(&image.surface, nullptr, f, s.data(), 4, 0, 0, 0xFFFF));
    EXPECT_EQ(-1, FontDrawChars(nullptr, nullptr, f, s.data(), 4, 0, 0, 0xFFFF));
    EXPECT_TRUE(image.marked().empty());
}

// The bitmap face behind a counter of glyph requests, or one that cannot open a font.
int renderCalls;
// Field order is open, close, advance, right bearing, draw. Only advance and draw are counted,
// since those are the calls a cache would spare.
const FontRenderer* countingRenderer() {
    static const FontRenderer r = {
        bitmap_font::open, bitmap_font::close,
        [](uint32_t f, uint16_t ch) {
            renderCalls++;
            return bitmap_font::advance(f, ch);
        },
        bitmap_font::rightBearing,
        [](uint32_t f, uint16_t ch, uint8_t* mask, int32_t stride, int32_t width, int32_t height, int32_t penX) {
            renderCalls++;
            bitmap_font::draw(f, ch, mask, stride, width, height, penX);
        }};
    return &r;
}

TEST(FontLayer, AsciiNeverReachesTheRendererAfterTheStart) {
    ASSERT_EQ(0, FontLayerStart(countingRenderer()));
    // The counter is cleared after the start, so any renderer calls the start makes while filling
    // the ASCII cache are not counted.
    renderCalls = 0;
    MkFont* bold = FontLookup(0, 1, 3);
    const uint16_t ascii[] = {'H', 'e', 'l', 'l', 'o', '\n', '~'};
    Canvas canvas(60, 20);
    // Measuring, fitting and drawing seven ASCII codes, including the line feed, in a bold size-3
    // record must all be served from the cache.
    FontDrawChars(&canvas.surface, nullptr, bold, ascii, 7, 0, 0, 0xFFFF);
    FontMeasureChars(bold, ascii, 7);
    FontFitChars(bold, ascii, 7, 20);
    EXPECT_EQ(0, renderCalls);
    const uint16_t wide = 0x3042;
    // A wide character has no cached glyph, so it reaches the renderer.
    FontDrawChars(&canvas.surface, nullptr, bold, &wide, 1, 30, 0, 0xFFFF);
    EXPECT_GT(renderCalls, 0);
    FontLayerStop();
}

// Long texts of other scripts: each character's width is asked of the renderer once,
// however often and however long the text, and every width stays the renderer's, also
// when the text holds more different characters than the layer keeps.
int advanceCalls, bearingCalls;
// Codes from U+4E00 get 10 + code % 7, for example 0x4E00 → 14, so neighbouring ideographs differ
// in width and a wrong cache entry shows as a wrong sum.
int32_t wideAdvance(uint32_t f, uint16_t ch) { return ch >= 0x4E00 ? 10 + ch % 7 : bitmap_font::advance(f, ch); }
TEST(FontLayer, WidthsAreAskedOnceForEachCharacterInUse) {
    static const FontRenderer counted = {bitmap_font::open, bitmap_font::close,
                                         [](uint32_t f, uint16_t ch) {
                                             advanceCalls++;
                                             return wideAdvance(f, ch);
                                         },
                                         [](uint32_t f, uint16_t ch) {
                                             bearingCalls++;
                                             return bitmap_font::rightBearing(f, ch);
                                         },
                                         bitmap_font::draw};
    // n ideographs cycling through `distinct` codes from U+4E00
    auto ideographs = [](int n, int distinct) {
        std::vector<uint16_t> t((size_t)n);
        for (int i = 0; i < n; i++) t[(size_t)i] = (uint16_t)(0x4E00 + i % distinct);
        return t;
    };
    struct Case {
        const char* name;
        int style, length, distinct;
        int maxAdvanceCalls;  // over the whole text measured twice, fitted and a run of it; -1 any
    } cases[] = {
        {"16,000 of 500 different", 0, 16000, 500, 500},
        {"16,000 of 3,000 different, italic", 2, 16000, 3000, 3000},
        {"one repeated", 0, 16000, 1, 1},
        {"20,000 all different: more than the layer keeps", 2, 20000, 20000, -1},
    };
    for (const Case& c : cases) {
        // Each case starts a fresh layer, so no case inherits widths stored by the one before.
        ASSERT_EQ(0, FontLayerStart(&counted)) << c.name;
        MkFont* f = FontLookup(0, c.style, 2);
        std::vector<uint16_t> text = ideographs(c.length, c.distinct);
        // a character alone is measured as a run: with its overhang in italic
        int64_t want = 0;
        // The expected width is built from the renderer functions called directly, not through the
        // layer, so it never touches the counters reset on the next line.
        for (uint16_t ch : text) want += wideAdvance(f->handle, ch) - bitmap_font::rightBearing(f->handle, ch);
        advanceCalls = bearingCalls = 0;
        uint64_t before = FontWidthLookups();
        EXPECT_EQ(want, FontMeasureChars(f, text.data(), (int32_t)text.size())) << c.name;
        EXPECT_EQ(want, FontMeasureChars(f, text.data(), (int32_t)text.size())) << c.name << ", again";
        // A limit equal to the exact total fits every character, so the fit looks up all of them.
        EXPECT_EQ(c.length, FontFitChars(f, text.data(), (int32_t)text.size(), (int32_t)want)) << c.name;
        const int32_t run = 1000;
        int64_t runWant = 0;
        for (int i = 0; i < run; i++) runWant += wideAdvance(f->handle, text[(size_t)i]);
        // A run's width is the sum of the advances plus the last character's overhang, that is,
        // minus its right bearing.
        runWant += -bitmap_font::rightBearing(f->handle, text[run - 1]);
        EXPECT_EQ(runWant, FontMeasureRun(f, text.data(), run)) << c.name << ", a run";
        if (c.maxAdvanceCalls >= 0) {
            EXPECT_LE(advanceCalls, c.maxAdvanceCalls) << c.name;
            // The right bearing is asked only of italic records (style bit 2), and at most once
            // per distinct character.
            EXPECT_LE(bearingCalls, c.style & 2 ? c.maxAdvanceCalls : 0) << c.name;
        }
        // Both measures and the fit each look up every character and the run looks up 1000, so the
        // 16,000-character cases expect 3 × 16,000 + 1,000 = 49,000 lookups.
        EXPECT_EQ(3u * c.length + run, FontWidthLookups() - before) << c.name << ": every width looked up is counted";
        FontLayerStop();
    }

    // a new start forgets the widths of the renderer before
    ASSERT_EQ(0, FontLayerStart(&counted));
    const uint16_t ideograph = 0x4E01;
    MkFont* f = FontGetDefaultRecord(0, 0, 0, 0);
    EXPECT_EQ(wideAdvance(f->handle, ideograph), FontMeasureChars(f, &ideograph, 1));
    // A second start follows without a stop in between and must succeed. 0x4E01 then measures with
    // the bitmap renderer's advance rather than the 15 (10 + 5) stored from the counted renderer.
    ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
    f = FontGetDefaultRecord(0, 0, 0, 0);
    EXPECT_EQ(bitmap_font::advance(f->handle, ideograph), FontMeasureChars(f, &ideograph, 1)) << "the new renderer's";
    FontLayerStop();
}

// Each of 'W' and 'w' gets a 40-pixel bar on mask row 5. The loop stops at the mask width, so the
// bar never writes past its row.
TEST(FontLayer, CachedGlyphsDrawWhatTheRendererDraws) {
    // 'W' and 'w' are wider than a word of bits: the cache keeps them as pixels only
    static const FontRenderer wideW = {
        bitmap_font::open, bitmap_font::close,
        [](uint32_t f, uint16_t ch) { return ch == 'W' || ch == 'w' ? 40 : bitmap_font::advance(f, ch); },
        bitmap_font::rightBearing,
        [](uint32_t f, uint16_t ch, uint8_t* mask, int32_t stride, int32_t width, int32_t height, int32_t penX) {
            bitmap_font::draw(f, ch, mask, stride, width, height, penX);
            if (ch == 'W' || ch == 'w')
                for (int32_t x = penX; x < penX + 40 && x < width; x++) mask[5 * stride + x] = 1;
        }};
    ASSERT_EQ(0, FontLayerStart(&wideW));
    MkFont* f = FontGetDefaultRecord(0, 0, 0, 0);
    // The start positions -2, 1, 2, 5 and 31 place glyphs left of the clip's edge at x = 3, on it,
    // inside, and past its right edge at x = 33. Every printable ASCII code is tried.
    MkClip clip = {3, 4, 30, 8};
    for (uint16_t ch = 32; ch < 128; ch++)
        for (int x : {-2, 1, 2, 5, 31}) {
            Canvas cached(40, 20), rendered(40, 20);
            FontDrawChars(&cached.surface, &clip, f, &ch, 1, x, 1, 0xFFFF);
            FontDrawRun(&rendered.surface, &clip, f, &ch, 1, x, 1, 0xFFFF);
            // The ASCII path through FontDrawChars must give the same pixels as FontDrawRun for
            // the same character, clip and position.
            ASSERT_EQ(rendered.picture(), cached.picture()) << "code " << ch << " at " << x;
        }
    FontLayerStop();
}

TEST(FontLayer, AStartWhoseFontsCannotOpenKeepsNothing) {
    static const FontRenderer refusing = {
        [](int32_t, int32_t style, int32_t, FontMetrics*) -> uint32_t { return style == 5 ? 0 : 1; },
        bitmap_font::close, bitmap_font::advance, bitmap_font::rightBearing, bitmap_font::draw};
    EXPECT_EQ(-1, FontLayerStart(&refusing));
    EXPECT_EQ(nullptr, FontGetDefaultRecord(0, 0, 0, 0));
    EXPECT_EQ(nullptr, FontLookup(0, 0, 0));
    const uint16_t a = 'A';
    Canvas canvas(10, 20);
    // With no font record, measuring gives 0 and drawing returns 0 without marking a pixel.
    EXPECT_EQ(0, FontMeasureChars(nullptr, &a, 1));
    EXPECT_EQ(0, FontDrawChars(&canvas.surface, nullptr, nullptr, &a, 1, 0, 0, 0xFFFF));
    EXPECT_TRUE(canvas.marked().empty());
    // A null renderer is refused with -1.
    EXPECT_EQ(-1, FontLayerStart(nullptr));
}

// Built at the first lookup, once, with what the renderer gives then; a renderer that
// cannot be had is reported once and leaves no layer.
int openCalls, getCalls, failures;
TEST(FontLayer, AStartOnUseOpensAtTheFirstLookup) {
    static const FontRenderer counted = {[](int32_t face, int32_t style, int32_t height, FontMetrics* m) {
                                             openCalls++;
                                             return bitmap_font::open(face, style, height, m);
                                         },
                                         bitmap_font::close, bitmap_font::advance, bitmap_font::rightBearing,
                                         bitmap_font::draw};
    // The lambdas capture nothing, so file-scope counters carry their calls.
    openCalls = getCalls = failures = 0;
    FontLayerStartOnUse(
        [] {
            getCalls++;
            return &counted;
        },
        [] { failures++; });
    // FontLayerStartOnUse only stores the getter and the failure callback. No renderer is fetched
    // and no font opened until the first lookup.
    EXPECT_EQ(0, openCalls + getCalls) << "nothing opened before a font is asked for";
    MkFont* f = FontLookup(0, 1, 2);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(1, getCalls);
    // The first lookup fetches the renderer once and opens one font per record.
    EXPECT_EQ(FONT_RECORD_COUNT, openCalls);
    EXPECT_EQ(FontLookup(0, 0, 0), FontGetDefaultRecord(0, 0, 0, 0));
    EXPECT_EQ(1, getCalls) << "built once";
    EXPECT_EQ(0, failures);
    FontLayerStop();

    // A getter that returns null leaves no layer. Both later lookups give null, yet the failure
    // callback runs only once.
    FontLayerStartOnUse([]() -> const FontRenderer* { return nullptr; }, [] { failures++; });
    EXPECT_EQ(nullptr, FontGetDefaultRecord(0, 0, 0, 0));
    EXPECT_EQ(nullptr, FontLookup(0, 0, 0));
    EXPECT_EQ(1, failures) << "told once";

    FontLayerStartOnUse([] { return &counted; }, nullptr);
    FontLayerStop();
    // A stop before any lookup drops the pending start, so the getter never runs and the lookup
    // gives null.
    EXPECT_EQ(nullptr, FontLookup(0, 0, 0)) << "a stop drops a start not yet made";
}

TEST(FontLayer, RealFacesLoadAndDraw) {
    const FontRenderer* r = FontFreeTypeRenderer();
    ASSERT_NE(nullptr, r) << "Liberation Sans must be installed (fonts-liberation)";
    // The FreeType renderer must give the same heights as the bitmap one, 12 + 2·size (14, 16,
    // 18), for both face 0 and face 64.
    ASSERT_EQ(0, FontLayerStart(r));
    for (int size = 1; size <= 3; size++)
        for (int face : {0, 64}) {
            MkFont* f = FontLookup(face, 0, size);
            EXPECT_EQ(12 + 2 * size, f->height) << face << "/" << size;
            EXPECT_EQ(f->height, f->ascent + f->descent) << face << "/" << size;
            EXPECT_GT(f->ascent, f->descent) << face << "/" << size;
        }
    MkFont* f = FontGetDefaultRecord(0, 0, 0, 0);
    const uint16_t hello[] = {'H', 'e', 'l', 'l', 'o'};
    int32_t width = FontMeasureChars(f, hello, 5);
    EXPECT_GT(width, 20);
    EXPECT_LT(width, 45);
    Canvas canvas(80, 30);
    // 0x1234 is an arbitrary colour. Every marked pixel must carry exactly that value and lie in
    // the box from (3, 4) that is the measured width wide and one font height tall.
    ASSERT_EQ(0, FontDrawChars(&canvas.surface, nullptr, f, hello, 5, 3, 4, 0x1234));
    Points p = canvas.marked();
    EXPECT_GT(p.size(), 20u) << canvas.picture();
    for (auto& q : p) {
        EXPECT_EQ(0x1234, canvas.at(q.first, q.second)) << "one colour, no smoothing";
        EXPECT_TRUE(q.first >= 3 && q.first < 3 + width && q.second >= 4 && q.second < 4 + f->height)
            << "(" << q.first << "," << q.second << ")\n"
            << canvas.picture();
    }
    // Japanese from the fall-back face, bold and regular from their own files
    const uint16_t hiragana = 0x3042;
    EXPECT_GT(FontMeasureChars(f, &hiragana, 1), 8);
    Canvas jp(30, 30);
    FontDrawChars(&jp.surface, nullptr, f, &hiragana, 1, 0, 0, 0xFFFF);
    EXPECT_GT(jp.marked().size(), 15u) << jp.picture();
    const uint16_t w = 'W';
    // At size 3 a bold 'W' must measure at least as wide as a regular one.
    EXPECT_GE(FontMeasureRun(FontLookup(0, 1, 3), &w, 1), FontMeasureRun(FontLookup(0, 0, 3), &w, 1));
    FontLayerStop();
    // FontFreeTypeRelease runs after the stop, once the layer no longer holds the renderer's
    // faces.
    FontFreeTypeRelease();
}

// A title that is not ASCII is measured on the VM thread while the window thread paints
// the edit control: both reach the FreeType faces (the fall-back face too, at two sizes)
// at once. Each thread's answers must stay what one thread alone gets.
TEST(FontLayer, TwoThreadsMeasureAndDrawOtherScriptsAtOnce) {
    const FontRenderer* r = FontFreeTypeRenderer();
    ASSERT_NE(nullptr, r) << "Liberation Sans must be installed (fonts-liberation)";
    ASSERT_EQ(0, FontLayerStart(r));
    // e acute, hiragana a and ka, a euro sign and CJK "middle"
    const uint16_t title[] = {0x00E9, 0x3042, 0x304B, 0x20AC, 0x4E2D, 0x00FC};
    // The reference width and pixels are taken on this thread alone before either worker starts.
    const int32_t n = sizeof title / sizeof title[0];
    MkFont* small = FontLookup(0, 0, 1);
    MkFont* large = FontLookup(64, 2, 3);  // italic: the right bearing is asked too
    const int32_t width = FontMeasureChars(small, title, n);
    ASSERT_GT(width, 30);
    const int32_t drawWidth = FontMeasureRun(large, title, n);
    // The canvas leaves a one-pixel margin around the glyphs, drawn at (1, 1), so guardsIntact can
    // catch any write outside the run.
    Canvas reference(drawWidth + 4, large->height + 2);
    ASSERT_EQ(0, FontDrawRun(&reference.surface, nullptr, large, title, n, 1, 1, 0xFFFF));
    const Points drawn = reference.marked();
    ASSERT_GT(drawn.size(), 40u) << reference.picture();

    const int rounds = 60;
    // Each counter is written by one thread only and read after both joins, which order those
    // writes before the reads.
    int measuredWrong = 0, drawnWrong = 0;
    std::thread measurer([&] {
        for (int i = 0; i < rounds; i++)
            if (FontMeasureChars(small, title, n) != width) measuredWrong++;
    });
    std::thread painter([&] {
        for (int i = 0; i < rounds; i++) {
            Canvas c(drawWidth + 4, large->height + 2);
            FontDrawRun(&c.surface, nullptr, large, title, n, 1, 1, 0xFFFF);
            // Every round draws onto a fresh canvas, so a wrong round cannot hide behind pixels
            // left by an earlier one.
            if (c.marked() != drawn || !c.guardsIntact()) drawnWrong++;
        }
    });
    measurer.join();
    painter.join();
    EXPECT_EQ(0, measuredWrong);
    EXPECT_EQ(0, drawnWrong);
    // Both threads have been joined before the stop and the release, so neither is still using a
    // face.
    FontLayerStop();
    FontFreeTypeRelease();
}

}  // namespace
