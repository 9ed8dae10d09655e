/*
 * A host written in C, compiled as C: it registers a window and a pump hook through
 * host_window.h and ends running exchanges from them, one of each library, against the
 * emulators started as processes:
 *   - libecr: a first-family register that never answers a job; the library's progress
 *     message reaches the window, whose handler calls ECR_Abort;
 *   - libpos: a terminal that never answers; the pump hook calls POS_Break.
 * Each exchange must end with error 16 long before the link would have given up.
 *
 * Usage: host_abort_test <emu-serial-register> <emu-pos-terminal>
 */
#define _POSIX_C_SOURCE 200809L

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ecr.h"
#include "host_window.h"
#include "pos.h"

static int failures = 0;

#define CHECK(condition)                                                      \
    do {                                                                      \
        if (!(condition)) {                                                   \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                       \
        }                                                                     \
    } while (0)

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* Starts an emulator with its standard output on a pipe and reads the first line it prints
 * (the pseudo-terminal's path or the address it listens on). */
static pid_t StartEmulator(char* const argv[], char* line, size_t size) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv);
        _exit(127);
    }
    close(out[1]);
    size_t n = 0;
    char c;
    while (n + 1 < size && read(out[0], &c, 1) == 1 && c != '\n') line[n++] = c;
    line[n] = '\0';
    close(out[0]);
    return n > 0 ? pid : -1;
}

static void StopEmulator(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
}

enum { kProgressMessage = 0x0401 };

struct Host {
    int messages;
    int pumps;
    int aborted;
};

/* The register library's progress message: the host's user pressed "Cancel". */
static void OnRegisterMessage(void* context, HOST_WINDOW window, uint32_t message, uintptr_t wparam,
                              intptr_t lparam) {
    struct Host* host = (struct Host*)context;
    (void)window;
    (void)wparam;
    (void)lparam;
    if (message != kProgressMessage) return;
    ++host->messages;
    if (!host->aborted) {
        host->aborted = 1;
        ECR_Abort();
    }
}

static void CountPumps(void* context) { ++((struct Host*)context)->pumps; }

static void BreakOnPump(void* context) {
    struct Host* host = (struct Host*)context;
    ++host->pumps;
    if (!host->aborted) {
        host->aborted = 1;
        POS_Break();
    }
}

static void AbortRegisterExchange(const char* emulator) {
    char* const argv[] = {(char*)emulator, "--pty", "--model", "1", "--number", "5", "--silent-jobs", "1000", NULL};
    char device[256];
    const pid_t pid = StartEmulator(argv, device, sizeof device);
    CHECK(pid > 0);
    if (pid <= 0) return;
    setenv("COM9_DEVICE", device, 1);

    CHECK(ECR_ConfigSet("LANGUAGE", "1051") == 1);
    CHECK(ECR_ConfigSet("FISCAL", "0") == 1);
    CHECK(ECR_ConfigSet("ECR_TYPE", "1") == 1);
    CHECK(ECR_ConfigSet("ECR_NUMBER", "5") == 1);
    CHECK(ECR_ConfigSet("COM_PORT", "COM9") == 1);
    CHECK(ECR_ConfigSet("COM_BAUD", "9600") == 1);

    struct Host host = {0, 0, 0};
    const HOST_WINDOW window = HOST_RegisterWindow(OnRegisterMessage, &host);
    CHECK(window != 0);
    CHECK(ECR_SetMsgParams(window, kProgressMessage, 0) == 1);
    HOST_SetPumpHook(CountPumps, &host);

    CHECK(ECR_Action("ONLINE", 2) == 1);
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Type;PLU_id;Price;Name");
    ECR_DataAdd("14");
    ECR_DataAdd("0");
    ECR_DataAdd("1.00");
    ECR_DataAdd("FA-1");
    const double start = NowMs();
    CHECK(ECR_Send() == 0);
    const double elapsed = NowMs() - start;
    CHECK(ECR_ErrorCode() == 16);
    CHECK(host.aborted == 1);
    CHECK(host.messages >= 1);
    CHECK(host.pumps >= 1);
    CHECK(elapsed < 2500.0);
    CHECK(ECR_Close() == 16);
    fprintf(stderr, "register: aborted after %.0f ms, %d messages, %d pumps\n", elapsed, host.messages, host.pumps);

    HOST_SetPumpHook(NULL, NULL);
    ECR_SetMsgParams(0, 0, 0);
    HOST_UnregisterWindow(window);
    StopEmulator(pid);
}

static void BreakTerminalExchange(const char* emulator) {
    char* const argv[] = {(char*)emulator, "--listen", "127.0.0.1:0", "--fault", "silence:1000", NULL};
    char address[256];
    const pid_t pid = StartEmulator(argv, address, sizeof address);
    CHECK(pid > 0);
    if (pid <= 0) return;
    const char* colon = strrchr(address, ':');
    CHECK(colon != NULL);
    if (!colon) {
        StopEmulator(pid);
        return;
    }

    POS_ConfigSet("TCP_IP_YN", "1");
    POS_ConfigSet("TCP_IP", "127.0.0.1");
    POS_ConfigSet("TCP_IP_PORT", colon + 1);
    POS_ConfigSet("TIMEOUT", "1000");
    POS_ConfigSet("RETRY", "5");
    CHECK(POS_ErrorCode() == 0);

    struct Host host = {0, 0, 0};
    HOST_SetPumpHook(BreakOnPump, &host);
    POS_SetJob(21, 0);
    POS_HeadAdd("DPT_ID");
    POS_SetData("1");
    const double start = NowMs();
    const int result = POS_Send();
    const double elapsed = NowMs() - start;
    HOST_SetPumpHook(NULL, NULL);
    CHECK(result == 16);
    CHECK(POS_ErrorCode() == 16);
    CHECK(host.aborted == 1);
    CHECK(elapsed < 4000.0);
    fprintf(stderr, "terminal: broken after %.0f ms, %d pumps\n", elapsed, host.pumps);
    POS_Close();
    StopEmulator(pid);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <emu-serial-register> <emu-pos-terminal>\n", argv[0]);
        return 2;
    }
    AbortRegisterExchange(argv[1]);
    BreakTerminalExchange(argv[2]);
    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
