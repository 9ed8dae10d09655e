/*
 * A host that shows the progress of an exchange and lets its user cancel it (docs/ecr.md,
 * "Progress and cancelling"). The library calls back into the host while it waits: it posts
 * its progress to the host's window and calls the host's pump hook. Here the "user" gives up
 * after CANCEL_AFTER_MS milliseconds.
 *
 * Build:  cc -std=c99 ecr_cancel.c $(pkg-config --cflags --libs ecr) -o ecr_cancel
 * Run against a register that never answers (the exchange waits until it is cancelled):
 *         emu-serial-register --pty --silent-jobs 1000
 *         COM1_DEVICE=/dev/pts/7 ./ecr_cancel
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <time.h>

#include "ecr.h"
#include "host_window.h"

enum { kProgressMessage = 0x0400 + 1, CANCEL_AFTER_MS = 500 };

struct Screen {
    double started;
    int cancelled;
};

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* The host's window: the library posts (message, 0, percent) while a job runs. */
static void OnMessage(void* context, HOST_WINDOW window, uint32_t message, uintptr_t event, intptr_t percent) {
    (void)context;
    (void)window;
    if (message == kProgressMessage && event == 0) printf("progress %ld %%\n", (long)percent);
}

/* Called on every pump while the library waits: the place to keep a user interface alive,
 * and to cancel. ECR_Abort ends the running exchange with error 16. */
static void OnPump(void* context) {
    struct Screen* screen = (struct Screen*)context;
    if (!screen->cancelled && NowMs() - screen->started > CANCEL_AFTER_MS) {
        screen->cancelled = 1;
        printf("cancelled by the user\n");
        ECR_Abort();
    }
}

int main(void) {
    static const char* const settings[][2] = {
        {"LANGUAGE", "1051"}, {"FISCAL", "0"}, {"ECR_TYPE", "1"}, {"COM_PORT", "COM1"}, {"COM_BAUD", "9600"},
    };
    struct Screen screen = {0, 0};
    char text[512];
    size_t i;
    int32_t result;
    HOST_WINDOW window;

    for (i = 0; i < sizeof settings / sizeof settings[0]; ++i)
        if (ECR_ConfigSet(settings[i][0], settings[i][1]) != 1) return 1;

    window = HOST_RegisterWindow(OnMessage, &screen);
    if (ECR_SetMsgParams(window, kProgressMessage, 0) != 1) return 1;

    if (ECR_Action("ONLINE", 2) != 1) return 1;
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Type;PLU_id;Price;Name");
    ECR_DataAdd("14");
    ECR_DataAdd("0");
    ECR_DataAdd("2.40");
    ECR_DataAdd("FA-2024-0001");
    screen.started = NowMs();
    HOST_SetPumpHook(OnPump, &screen);
    result = ECR_Send();
    ECR_ErrorText(text, sizeof text, -1);
    printf("ECR_Send: %d, %s\n", (int)result, text);
    /* ECR_Close still lets go of the line; while the abort stands it answers 16. */
    printf("ECR_Close: %d\n", (int)ECR_Close());

    HOST_SetPumpHook(NULL, NULL);
    ECR_SetMsgParams(0, 0, 0);
    HOST_UnregisterWindow(window);
    return result == 0 && ECR_ErrorCode() == 16 ? 0 : 1;
}
