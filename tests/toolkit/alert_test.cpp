// The alert: its children's order, layout and scrolling, its message's word breaks, its
// type veto, its image setters, the soft-key and trace calls of its paint, and what it
// deletes.
#include "kind_fixture.h"
#include "toolkit/guitk_alert.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_gauge.h"
#include "toolkit/guitk_label.h"
#include "toolkit/guitk_layout.h"
#include "toolkit/guitk_string.h"
#include "toolkit/guitk_ticker.h"
#include "wrap_cases.h"

namespace {

// Records what the alert's paint passes to the two host hooks installed in SetUp: each soft-key
// scroll state, and each trace call as six numbers.
struct PaintCalls {
    std::vector<int32_t> scrollStates;
    std::vector<std::vector<int32_t>> traces;  // view rectangle, width, height
};
// A function-local static, so the hooks, which are plain function pointers and capture nothing,
// can reach the same record that the tests read.
PaintCalls& calls() {
    static PaintCalls c;
    return c;
}
void recordScroll(int32_t state) { calls().scrollStates.push_back(state); }
// The rect argument is a cell handle that p32Ptr turns into four ints (x, y, width, height); they
// are stored first, then w and h, so each entry has six numbers. The hook always answers 0.
int32_t recordTrace(int32_t rect, int32_t w, int32_t h) {
    const int32_t* r = p32Ptr<const int32_t>(rect);
    calls().traces.push_back({r[0], r[1], r[2], r[3], w, h});
    return 0;
}

// For the type message this handler answers 1, and the test below shows KivAlertSetAlertType then
// returns -1 and keeps the old type. Every other message goes on to the default handler.
int32_t refuseType(GuiTkMessage* m) { return m->id == GUITK_ALERT_MSG_TYPE ? 1 : KivAlertDefaultHandler(m); }

class AlertTest : public KindTest {
protected:
    // The record is emptied before the hooks go into the host table, so no test sees calls left by
    // an earlier one.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KindTest::SetUp());
        calls() = PaintCalls();
        host.table.softkeySetScrollState = recordScroll;
        host.table.traceHook = recordTrace;
    }
    // A 64 x 48 alert, the same size a fresh alert prefers in CreatedFullScreenAndSmooth.
    int32_t make() {
        int32_t a = KivAlertCreate(9);
        CompSetSize(a, 64, 48);
        return a;
    }
    // Sends a key of event type 3 to the alert and returns what the key processor answers; the
    // scroll test expects 0 for each step.
    int32_t key(int32_t a, int32_t code) {
        GuiTkKeyEvent e = {a, 3, code, 0};
        return CompProcessKeyEvent(&e);
    }
    // Only the width varies, so the message wraps differently while the height stays 48; setting
    // the message must succeed with 0.
    int32_t makeWithMessage(const std::u16string& message, int32_t width) {
        int32_t a = KivAlertCreate(9);
        CompSetSize(a, width, 48);
        EXPECT_EQ(0, KivAlertSetMessage(a, units(message.c_str()), (int32_t)message.size()));
        return a;
    }
    // The message's lines as its layout cut them.
    std::vector<std::u16string> messageLines(int32_t a) {
        // The layout handle is read straight from the alert's struct. The loop stops at the first
        // index the layout refuses or whose line has no text (-1), and each line is cut from its
        // text by start and count.
        int32_t layout = ((const GuiTkAlert*)host.peek(a))->layout;
        std::vector<std::u16string> out;
        for (int32_t i = 0;; i++) {
            GuiTkLine line;
            if (LineLayoutGetLine(layout, i, &line) != 0 || line.text == -1) return out;
            out.push_back(contentOf(line.text).substr((size_t)line.start, (size_t)line.count));
        }
    }
    // The children's types in container order, which is the order the alert lays them out.
    std::vector<int32_t> types(int32_t a) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < ContainerGetChildCount(a); i++) out.push_back(CompGetType(ContainerGetChild(a, i)));
        return out;
    }
};

TEST_F(AlertTest, CreatedFullScreenAndSmooth) {
    int32_t a = KivAlertCreate(3);
    EXPECT_EQ(64, CompGetPreferredWidth(a));
    EXPECT_EQ(48, CompGetMinimumHeight(a));
    EXPECT_EQ(GUITK_FOCUS_SMOOTH, CompGetFocusPolicy(a));
    EXPECT_EQ(1, IsContainer(a));
    CompSetState(a, GUITK_STATE_FOCUSED);
    EXPECT_EQ(GUITK_STATE_ACTIVE, CompGetState(a)) << "focused means active at once";
    EXPECT_EQ(-1, KivAlertGetTitle(a));
    EXPECT_EQ(-1, KivAlertGetImage(a));
    KivAlertDelete(a);
}

// The title and gauge are set before the ticker, yet the ticker ends up first, so the order comes
// from the kind of child and not from the order of the calls.
TEST_F(AlertTest, TheTickerGoesAboveTheTitleAndTheGaugeLast) {
    int32_t a = make();
    int32_t ticker = KivTickerCreate(0), gauge = KivGaugeCreate(0);
    KivTickerSetText(ticker, units(u"T"), 1);
    KivAlertSetGauge(a, gauge);
    KivAlertSetTitle(a, units(u"Title"), 5);
    EXPECT_EQ((std::vector<int32_t>{GUITK_TYPE_TITLE, GUITK_TYPE_GAUGE}), types(a));
    KivAlertSetTicker(a, ticker);
    EXPECT_EQ((std::vector<int32_t>{GUITK_TYPE_TICKER, GUITK_TYPE_TITLE, GUITK_TYPE_GAUGE}), types(a));
    KivAlertSetTitle(a, nullptr, 0);
    KivAlertSetTitle(a, units(u"Again"), 5);
    EXPECT_EQ((std::vector<int32_t>{GUITK_TYPE_TICKER, GUITK_TYPE_TITLE, GUITK_TYPE_GAUGE}), types(a))
        << "a new title goes after the ticker";
    EXPECT_EQ(u"Again", contentOf(KivAlertGetTitle(a)));

    // the ticker, then the title, then the body
    int32_t tickerHeight = lineHeight() + 4, titleHeight = lineHeight() + 3;
    EXPECT_EQ(0, CompGetY(ticker));
    EXPECT_EQ(64, CompGetWidth(ticker));
    EXPECT_EQ(tickerHeight, CompGetHeight(ticker));
    EXPECT_EQ(48 - tickerHeight - titleHeight, KivAlertGetViewPortHeight(a));
    EXPECT_EQ(tickerHeight + titleHeight, CompGetY(gauge)) << "no image and no message: the gauge comes first";
    EXPECT_EQ(64, CompGetWidth(gauge)) << "its preferred width cut to the client";
    EXPECT_EQ(CompGetPreferredHeight(gauge), KivAlertGetClientHeight(a));

    // Passing -1 only detaches the ticker, which is why the test still deletes it itself at the
    // end.
    KivAlertSetTicker(a, -1);
    EXPECT_EQ(-1, CompGetParent(ticker));
    EXPECT_EQ(0, CompGetY(ContainerGetChild(a, 0))) << "the title moves up";
    KivAlertDelete(a);
    EXPECT_EQ(-1, CompGetParent(gauge)) << "the gauge is removed, not deleted";
    EXPECT_EQ(GUITK_TYPE_GAUGE, CompGetType(gauge));
    KivGaugeDelete(gauge);
    KivTickerDelete(ticker);
}

// Twelve "line\n" rows make the client 12 line heights tall, taller than the 48-pixel view port,
// so the view can scroll.
TEST_F(AlertTest, ALongMessageScrollsInStepsUpToItsEnd) {
    int32_t a = make();
    std::u16string text;
    for (int i = 0; i < 12; i++) text += u"line\n";
    KivAlertSetMessage(a, units(text.c_str()), (int32_t)text.size());
    int32_t h = lineHeight();
    ASSERT_EQ(12 * h, KivAlertGetClientHeight(a));
    EXPECT_EQ(48, KivAlertGetViewPortHeight(a));
    EXPECT_EQ(64, KivAlertGetClientWidth(a));
    // If the line height were 10, the client would be 120 tall and the limit 72, so the expected
    // offsets would be 12, 24, 36, 48, 60, 72 and then 72 again, because a press at the end stays
    // clamped.
    int32_t limit = 12 * h - 48;
    CompSetState(a, GUITK_STATE_ACTIVE);
    std::vector<int32_t> expected, seen;
    for (int32_t v = 12; v < limit; v += 12) expected.push_back(v);
    expected.push_back(limit);
    expected.push_back(limit);
    for (size_t i = 0; i < expected.size(); i++) {
        // Key 19 steps down; each press must be consumed (0) even when the view no longer moves.
        EXPECT_EQ(0, key(a, 19));
        seen.push_back(KivAlertGetViewY(a));
    }
    EXPECT_EQ(expected, seen) << "12 pixels a step, stopping at client height - view-port height";
    // Key 17 steps back up by the same 12 pixels.
    key(a, 17);
    EXPECT_EQ(limit - 12, KivAlertGetViewY(a));
    EXPECT_EQ(0, KivAlertGetViewX(a));

    paint(a);
    // One paint reports one scroll state; 3 is the value for content both above and below the
    // view.
    EXPECT_EQ((std::vector<int32_t>{3}), calls().scrollStates) << "more above and more below";
    ASSERT_EQ(1u, calls().traces.size());
    // The trace holds the view rectangle (x 0, y limit - 12, 64 x 48) followed by the client's
    // width and height.
    EXPECT_EQ((std::vector<int32_t>{0, limit - 12, 64, 48, 64, 12 * h}), calls().traces[0]);
    // Twenty steps up is more than the offset can need, so the view must end clamped at 0.
    for (int i = 0; i < 20; i++) key(a, 17);
    EXPECT_EQ(0, KivAlertGetViewY(a));
    paint(a);
    EXPECT_EQ(2, calls().scrollStates.back()) << "at the top: more below only";
    // comparePicture answers an empty string when the screen matches the stored picture.
    EXPECT_EQ("", comparePicture("alert_message", pictureOf(host, 64, 48)));
    KivAlertDelete(a);
}

// The height counts the lines that are drawn; a right-aligned line ends at the right
// edge with its last shown unit.
TEST_F(AlertTest, TheMessageBreaksAtWords) {
    // Each wrap case is checked three ways: the lines the layout cut, the client height, and a
    // paint in both directions compared against an independent drawing of the expected lines.
    const int32_t h = lineHeight();
    for (const WrapCase& c : wrapCases()) {
        int32_t a = makeWithMessage(c.text, c.width);
        EXPECT_EQ(joined(c.lines), joined(messageLines(a))) << c.name;
        int32_t lines = (int32_t)c.lines.size();
        EXPECT_EQ(lines * h, KivAlertGetClientHeight(a)) << c.name;
        for (int32_t direction : {0, 1}) {
            CompSetLanguageDirection(direction);
            paint(a);
            std::string painted = pictureOf(host, 64, 48);
            // the message band repainted as the lines should show changes nothing
            GuiTkGraphics g = GuiTkGetScreenGraphics();
            const GuiTkRect band = {0, 0, c.width, lines * h};
            // The mask drops the top byte of the colour, leaving only its low 24 bits for the fill
            // and text colours.
            GuiTkGfxSetColor(g, CompGetBackground(a) & 0xFFFFFF);
            GuiTkGfxFillRect(g, &band);
            GuiTkGfxSetColor(g, CompGetForeground(a) & 0xFFFFFF);
            GuiTkGfxSetFont(g, CompGetFont(a));
            // The last flag right-aligns each expected line when the direction is right-to-left.
            drawExpected(g, c, 0, 0, h, direction == 1);
            EXPECT_EQ(pictureOf(host, 64, 48), painted) << c.name << (direction == 1 ? ", right-to-left" : "");
        }
        // The direction is set without a component handle, so it is put back to 0 before the next
        // case and the next test.
        CompSetLanguageDirection(0);
        KivAlertDelete(a);
    }
}

// At every width that holds its longest word the message breaks only after a blank,
// among them the widths at which a break by character cut the short last word.
TEST_F(AlertTest, AShortLastWordIsNeverCutAcrossLines) {
    const std::u16string message = u"The requested protocol does not exist: ssl";
    const int32_t h = lineHeight(), length = (int32_t)message.size();
    // cutByCharacter counts the widths at which a plain GuiTkNextLine break lands inside the final
    // "ssl"; the assertion at the end proves such widths exist in this range.
    int32_t s = text(message), cutByCharacter = 0;
    // The widths run from the advance of "requested", the longest word, to the advance of the
    // whole message, where it fits on one line.
    for (int32_t width = advanceOf(u"requested"); width <= advanceOf(message); width++) {
        for (int32_t start = 0; start < length;) {
            // GuiTkNextLine answers how many units fit on a line of this width, so adding it moves
            // start to the next line's first unit.
            start += GuiTkNextLine(font(), s, start, width);
            // A break is counted when the line boundary falls among the last three units (the
            // "ssl") but not at the very end.
            if (start > length - 3 && start < length) cutByCharacter++;
        }
        int32_t a = makeWithMessage(message, width);
        std::vector<std::u16string> lines = messageLines(a);
        std::u16string all;
        // Every line except the last must end with a blank, which shows the alert broke only after
        // spaces.
        for (size_t i = 0; i + 1 < lines.size(); i++)
            EXPECT_EQ(u' ', lines[i].back()) << "width " << width << ": " << joined(lines);
        for (const std::u16string& line : lines) all += line;
        // Joined back together, the lines must give the whole message, so no unit was dropped or
        // repeated by the breaks.
        EXPECT_EQ(joined({message}), joined({all})) << "width " << width;
        EXPECT_EQ(u"ssl", lines.back().substr(lines.back().size() - 3)) << "width " << width;
        EXPECT_EQ((int32_t)lines.size() * h, KivAlertGetClientHeight(a)) << "width " << width;
        KivAlertDelete(a);
    }
    EXPECT_GT(cutByCharacter, 0) << "a break by character cuts the word at some width";
    // The string made by text() is freed by the test itself.
    StrDestroy(s);
}

TEST_F(AlertTest, AHandlerMayRefuseANewType) {
    int32_t a = make();
    // With next() set to the default handler, the logging handler records each type message and
    // then passes it on, so the change still takes effect.
    next() = KivAlertDefaultHandler;
    KivAlertSetHandler(GUITK_ALERT_MSG_TYPE, logging);
    EXPECT_EQ(0, KivAlertSetAlertType(a, 3));
    // The logged pair is the new type 3 and the old type 0.
    EXPECT_EQ("35(3,0)", takeLog());
    EXPECT_EQ(0, KivAlertSetAlertType(a, 3));
    EXPECT_EQ("", takeLog()) << "the same type sends nothing";
    KivAlertSetHandler(GUITK_ALERT_MSG_TYPE, refuseType);
    // refuseType answers nonzero, so the setter fails with -1.
    EXPECT_EQ(-1, KivAlertSetAlertType(a, 5));
    EXPECT_EQ(3, KivAlertGetAlertType(a)) << "the old type is kept";
    KivAlertDelete(a);
}

TEST_F(AlertTest, AnOffScreenAfterAnImageClearsTheImageFirst) {
    int32_t a = make();
    uint32_t argb[4 * 4];
    for (uint32_t& p : argb) p = 0xFF0000FF;
    int32_t error = 0;
    MkSurface* image = MkImageCreateFromARGB(argb, 4, 4, 0, &error);
    MkSurface* wide = MkImageCreateFromARGB(argb, 8, 2, 0, &error);
    // The two surfaces are wrapped as cell handles, and the alert's setters take those handles.
    int32_t i = p32Cell(image), w = p32Cell(wide);
    next() = KivAlertDefaultHandler;
    KivAlertSetHandler(GUITK_ALERT_MSG_IMAGE, logging);
    KivAlertSetHandler(GUITK_ALERT_MSG_OFFSCREEN, logging);
    KivAlertSetMessage(a, units(u"m"), 1);
    KivAlertSetImage(a, i);
    KivAlertSetImage(a, i);
    // The same image set twice sends only one message, with the new handle and -1 for no earlier
    // image.
    EXPECT_EQ("38(" + std::to_string(i) + ",-1)", takeLog());
    CompSendMessage0(a, GUITK_MSG_SIZE);  // lays it out for the 4 x 4 image
    paint(a);
    // The 4-pixel image is centred in the 64-pixel width: (64 - 4) / 2 = 30, so it covers x 30 to
    // 33 and y 0 to 3.
    EXPECT_EQ(pixel(0xFF0000FF), at(30, 0)) << "centred: (64 - 4) / 2";
    EXPECT_EQ(pixel(0xFF0000FF), at(33, 3));
    KivAlertSetOffScreen(a, w);
    // Setting the off-screen first clears the image through the image message (new -1, old i) and
    // only then sends the off-screen message.
    EXPECT_EQ("38(-1," + std::to_string(i) + ") 39(" + std::to_string(w) + ",-1)", takeLog());
    EXPECT_EQ(-1, KivAlertGetImage(a));
    EXPECT_EQ(w, KivAlertGetOffScreen(a));
    paint(a);
    // No size message has run since the change, so the 8 x 2 picture is drawn from x 30 of the old
    // layout and ends at x 37; x 38 stays white.
    EXPECT_EQ(pixel(0xFF0000FF), at(37, 1)) << "a new picture is drawn where the last layout put the old";
    EXPECT_EQ(pixel(White), at(38, 1));
    KivAlertDelete(a);
    // The test destroys both surfaces after the alert is deleted.
    MkImageDestroy(image);
    MkImageDestroy(wide);
}

TEST_F(AlertTest, ChildEventsStayInsideTheAlert) {
    int32_t a = make();
    int32_t gauge = KivGaugeCreate(0);
    KivAlertSetGauge(a, gauge);
    // Showing and painting first lets the alert take over the gauge's events before the counts
    // start.
    CompShow(a, 0);
    CompPaint(a, GuiTkGetScreenGraphics());
    events().clear();
    KivGaugeSetMaxValue(gauge, 10);
    KivGaugeSetValue(gauge, 4);
    // Every event raised by the gauge's value change must be an update naming the alert, not the
    // gauge.
    ASSERT_FALSE(events().empty());
    for (const GuiTkEvent& e : events()) {
        EXPECT_EQ(GUITK_EVENT_UPDATE, e.code);
        EXPECT_EQ(a, e.component) << "the gauge's repaint request is the alert's";
    }
    events().clear();
    CompSetState(gauge, GUITK_STATE_ACTIVE);
    // Key 18 on the active gauge raises its value from 4 to 5, but takeEvents shows nothing was
    // posted for it.
    GuiTkKeyEvent right = {gauge, 3, 18, 0};
    CompProcessKeyEvent(&right);
    EXPECT_EQ(5, KivGaugeGetValue(gauge));
    EXPECT_EQ("", takeEvents()) << "its value event never reaches the VM";
    KivAlertSetGauge(a, -1);
    // Removing the gauge takes the alert's event hook off it.
    EXPECT_EQ(nullptr, CompGetEventHook(gauge)) << "a removed child gets its own events back";
    KivAlertDelete(a);
    KivGaugeDelete(gauge);
}

}  // namespace
