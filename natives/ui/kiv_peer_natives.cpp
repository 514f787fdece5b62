// Button, label, title, gauge and ticker peer natives.
#include "natives/ui/kiv_peer_natives.h"

#include "natives/ui/kiv_natives.h"
#include "toolkit/guitk_alert.h"
#include "toolkit/guitk_button.h"
#include "toolkit/guitk_gauge.h"
#include "toolkit/guitk_label.h"
#include "toolkit/guitk_ticker.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"

// Each line defines a static finalizer record and finalize function for one class, plus its
// nativeInit, nativeCreate and nativeDelete built on that kind's Create and Delete.
KIV_PEER_LIFETIME(KivButton)
KIV_PEER_LIFETIME(KivLabel)
KIV_PEER_LIFETIME(KivTitle)
KIV_PEER_LIFETIME(KivGauge)
KIV_PEER_LIFETIME(KivTicker)
KIV_PEER_LIFETIME(KivAlert)

void Java_com_movane_kiv_KivButton_setText() { kivSetText(KivButtonSetText); }
// Image and off-screen setters pop one int argument and ignore what the toolkit answers.
void Java_com_movane_kiv_KivButton_setImage() { kivCallSetter(KivButtonSetImage); }
void Java_com_movane_kiv_KivButton_setOffScreen() { kivCallSetter(KivButtonSetOffScreen); }

void Java_com_movane_kiv_KivLabel_setText() { kivSetText(KivLabelSetText); }
void Java_com_movane_kiv_KivTitle_setText() { kivSetText(KivTitleSetText); }

void Java_com_movane_kiv_KivGauge_setMode() { kivCallSetter(KivGaugeSetMode); }
void Java_com_movane_kiv_KivGauge_getMode() { kivCallGetter(KivGaugeGetMode); }
void Java_com_movane_kiv_KivGauge_setValue() { kivCallSetter(KivGaugeSetValue); }
void Java_com_movane_kiv_KivGauge_getValue() { kivCallGetter(KivGaugeGetValue); }
void Java_com_movane_kiv_KivGauge_setMaxValue() { kivCallSetter(KivGaugeSetMaxValue); }
void Java_com_movane_kiv_KivGauge_getMaxValue() { kivCallGetter(KivGaugeGetMaxValue); }
// increment, decrement and idle each pop one int argument before the receiver; their results are
// dropped.
void Java_com_movane_kiv_KivGauge_increment() { kivCallSetter(KivGaugeIncrement); }
void Java_com_movane_kiv_KivGauge_decrement() { kivCallSetter(KivGaugeDecrement); }
void Java_com_movane_kiv_KivGauge_idle() { kivCallSetter(KivGaugeIdle); }

void Java_com_movane_kiv_KivTicker_setText() { kivSetText(KivTickerSetText); }
// update takes no argument, so only the receiver is popped.
void Java_com_movane_kiv_KivTicker_update() { KivTickerUpdate(kivGetHandle(popObject())); }

void Java_com_movane_kiv_KivAlert_setAlertType() {
    // The type lies above the receiver, so it is popped first.
    int32_t type = popInt();
    // the handler refused the type
    if (KivAlertSetAlertType(kivGetHandle(popObject()), type) < 0) throwOutOfMemoryObject();
}
void Java_com_movane_kiv_KivAlert_getAlertType() { kivCallGetter(KivAlertGetAlertType); }
void Java_com_movane_kiv_KivAlert_setTitle() { kivSetText(KivAlertSetTitle); }
void Java_com_movane_kiv_KivAlert_setMessage() { kivSetText(KivAlertSetMessage); }

// The child's handle, or -1 for none.
static int32_t childHandle() {
    // A null child becomes -1, so the toolkit receives -1 as "no child"; otherwise it receives the
    // child's handle.
    OBJECT child = popObject();
    return child == nullptr ? -1 : kivGetHandle(child);
}

void Java_com_movane_kiv_KivAlert_setTicker0() {
    // The child was the last argument pushed, so it is popped before the receiver that gets it.
    int32_t ticker = childHandle();
    KivAlertSetTicker(kivGetHandle(popObject()), ticker);
}

void Java_com_movane_kiv_KivAlert_setGauge0() {
    int32_t gauge = childHandle();
    KivAlertSetGauge(kivGetHandle(popObject()), gauge);
}

void Java_com_movane_kiv_KivAlert_setImage() { kivCallSetter(KivAlertSetImage); }
void Java_com_movane_kiv_KivAlert_setOffScreen() { kivCallSetter(KivAlertSetOffScreen); }
// The view-port, client and view getters push the toolkit's ints unchanged.
void Java_com_movane_kiv_KivAlert_getViewPortWidth() { kivCallGetter(KivAlertGetViewPortWidth); }
void Java_com_movane_kiv_KivAlert_getViewPortHeight() { kivCallGetter(KivAlertGetViewPortHeight); }
void Java_com_movane_kiv_KivAlert_getClientWidth() { kivCallGetter(KivAlertGetClientWidth); }
void Java_com_movane_kiv_KivAlert_getClientHeight() { kivCallGetter(KivAlertGetClientHeight); }
void Java_com_movane_kiv_KivAlert_getViewX() { kivCallGetter(KivAlertGetViewX); }
void Java_com_movane_kiv_KivAlert_getViewY() { kivCallGetter(KivAlertGetViewY); }
