// One frame of the demo game's scene, as its loop draws it with the frame delay off, on
// a 240 x 320 screen: the scrolling sky of 16 x 16 tiles, eight falling 16 x 16 sprites
// with transparent corners and the basket, and the two lines of the score. Frames per
// second is the figure (the game needs well over 60; presenting is the display's bench).
#include <benchmark/benchmark.h>

#include "graphics/mk_layer.h"
#include "platform/font.h"
#include "platform/font_freetype.h"
#include "support/lowmem_fixture.h"

namespace {

const int32_t W = 240, H = 320, TILE = 16;

// An image in low memory: a layer keeps its address, a surface its pixels, in words.
struct Image {
    LowVector<uint16_t> pixels;
    LowRecord<MkSurface> record;
    Image(int32_t width, int32_t height, bool transparent) : pixels((size_t)width * height) {
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++) {
                // a round thing in each tile; outside it transparent when the image may be
                int32_t dx = x % TILE - 8, dy = y % TILE - 8;
                bool inside = dx * dx + dy * dy < 56 || !transparent;
                pixels[(size_t)y * width + x] = inside ? (uint16_t)(0x0020 | ((x * 31 + y * 7) & 0xFFDF)) : 0;
            }
        *record = {pixels.data(), width, height, transparent ? 1u : 0u, 0};
    }
};

struct Scene {
    Image sky{4 * TILE, TILE, false}, star{2 * TILE, TILE, true}, basket{36, 14, true};
    LowVector<uint16_t> screenPixels = LowVector<uint16_t>((size_t)W * H);
    MkSurface screen = {screenPixels.data(), W, H, 0, 1};
    MkLayer* tiles = nullptr;
    MkLayer* sprites[9] = {};
    int32_t rows = (H + 2 * TILE + TILE - 1) / TILE + 2, columns = (W + TILE - 1) / TILE;

    Scene() {
        const int32_t tiled[6] = {p32Cell(&*sky.record), 0, TILE, TILE, columns, rows};
        tiles = MkLayerCreate(MK_LAYER_TILED, tiled);
        for (int32_t r = 0; r < rows; r++)
            for (int32_t c = 0; c < columns; c++) {
                int32_t tile = (r + c) % 2 + 1 + ((r * 7 + c * 3) % 11 == 0 ? 2 : 0);
                const int32_t fill[5] = {c, r, 1, 1, tile};
                MkLayerSetAttribute(MK_LAYER_TILED, tiles, 0, fill);
            }
        const int32_t basketParams[4] = {p32Cell(&*basket.record), 0, 36, 14};
        sprites[0] = MkLayerCreate(MK_LAYER_SPRITE, basketParams);
        const int32_t starParams[4] = {p32Cell(&*star.record), 0, TILE, TILE};
        for (int i = 1; i < 9; i++) sprites[i] = MkLayerCreate(MK_LAYER_SPRITE, starParams);
    }
    ~Scene() {
        for (MkLayer* s : sprites)
            if (s != nullptr && s != MK_LAYER_FAILED) MkLayerDestroy(MK_LAYER_SPRITE, s);
        if (tiles != nullptr && tiles != MK_LAYER_FAILED) MkLayerDestroy(MK_LAYER_TILED, tiles);
    }
    bool made() const {
        if (tiles == nullptr || tiles == MK_LAYER_FAILED) return false;
        for (MkLayer* s : sprites)
            if (s == nullptr || s == MK_LAYER_FAILED) return false;
        return true;
    }
};

const uint16_t kScore[9] = {'S', 'c', 'o', 'r', 'e', ' ', '1', '2', '0'};
const uint16_t kLives[7] = {'L', 'i', 'v', 'e', 's', ' ', '3'};

void BM_DemoFrame(benchmark::State& state) {
    const FontRenderer* renderer = FontFreeTypeRenderer();
    if (renderer == nullptr || FontLayerStart(renderer) != 0) {
        state.SkipWithError("no FreeType faces");
        return;
    }
    Scene scene;
    if (!scene.made()) {
        state.SkipWithError("the layers could not be made");
        FontLayerStop();
        return;
    }
    // the game's font: proportional, bold, medium
    MkFont* font = FontLookup(64, 1, 2);
    int32_t tick = 0;
    for (auto _ : state) {
        // the sky scrolls a pixel a frame; the sprites fall; the basket stays
        mk_layerPaint(&scene.screen, nullptr, scene.tiles, 0, tick % (2 * TILE) - 2 * TILE);
        mk_layerPaint(&scene.screen, nullptr, scene.sprites[0], 102, H - 18);
        for (int32_t i = 1; i < 9; i++) {
            const int32_t frame[2] = {(tick / 8 + i) % 2 * TILE, 0};
            MkLayerSetAttribute(MK_LAYER_SPRITE, scene.sprites[i], 2, frame);
            mk_layerPaint(&scene.screen, nullptr, scene.sprites[i], i * 26,
                          (tick * (2 + i % 3) + i * 40) % (H + TILE) - TILE);
        }
        int32_t livesWidth = FontMeasureChars(font, kLives, 7);
        FontDrawChars(&scene.screen, nullptr, font, kScore, 9, 4, 2, 0xFFFF);
        FontDrawChars(&scene.screen, nullptr, font, kLives, 7, W - 4 - livesWidth, 2, 0xFFFF);
        benchmark::ClobberMemory();
        tick++;
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    FontLayerStop();
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
