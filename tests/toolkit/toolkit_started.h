// The toolkit started for one benchmark on a test host with the bitmap test face, every
// event ignored; stopped when it goes. A start that fails marks the benchmark skipped.
#pragma once

#include <benchmark/benchmark.h>

#include "toolkit/guitk_screen.h"
#include "toolkit/guitk_start.h"
#include "toolkit_host.h"

struct StartedToolkit {
    ToolkitHost host;
    bool ok = false;
    StartedToolkit(benchmark::State& state, int width, int height) : host(width, height) {
        FontLayerStart(bitmap_font::renderer());
        ok = GuiTkInitialize(0, nullptr, &host.table) == 0;
        if (ok) {
            CompSetDefaultHandler(ignoreEvent);
        } else {
            state.SkipWithError("the toolkit did not start");
        }
    }
    ~StartedToolkit() {
        if (ok) GuiTkFinalize();
        FontLayerStop();
    }
    StartedToolkit(const StartedToolkit&) = delete;
    StartedToolkit& operator=(const StartedToolkit&) = delete;
    static int32_t ignoreEvent(GuiTkEventCallback, GuiTkEvent*) { return 1; }
};
