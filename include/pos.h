/*
 * libpos: the terminal link library.
 *
 * One terminal session per process. A host describes a job (job number, HEAD field names,
 * index fields, values), starts the exchange with POS_Send or POS_Receive and reads what came
 * back value by value. Every function returns on the caller's thread when its exchange is over;
 * waits pump the caller's message queue (host_window.h). The guide: docs/pos.md.
 *
 * All calls are meant for one thread. While an exchange waits, the host's window handlers and
 * pump hook run on that thread and may call the data functions (POS_SetData, POS_GetData and
 * their variants) and POS_Break, which cuts the running wait short (within about 20 ms) and
 * ends the exchange with error 16; any other exchange or device function called from there
 * (POS_Send, POS_Close, POS_Clear, ...) is refused: it does nothing, returns 10 where it
 * returns a number, and leaves a line in the day's log. A call from a second thread waits
 * until the running call has returned: a POS_Close from another thread closes after the send
 * it interrupted has ended. POS_Break is the exception: from another thread it breaks the
 * running exchange the same way and returns at once. Results that point into library storage
 * stay valid only until the next call from any thread.
 *
 * Texts cross this interface as zero-terminated Windows-1250 bytes unless a length is passed.
 * Results of type `const char*` point into library-owned storage: POS_ConfigGet, POS_ErrorText
 * and POS_GetDataFox share one fixed result buffer that each call overwrites in place, so a
 * pointer from an earlier call stays valid but shows the latest result (copy a result before
 * the next of these calls when both are needed); POS_HeadGet stays valid until the HEAD list
 * changes, POS_GetIndex until the next exchange.
 *
 * Caller buffers without a size (POS_GetDataA, POS_GetDataW, POS_GetDataKeybA): the library
 * never writes more than the sizes below. A value arrives inside one frame of at most 2048
 * bytes, so no value is longer than POS_MAX_VALUE bytes; names and keys are cut to the same
 * length. Size the buffers with POS_VALUE_BUFFER (and POS_WIDE_BUFFER for POS_GetDataW) and
 * nothing the terminal sends can overrun them.
 */
#ifndef MORVANE_POS_H
#define MORVANE_POS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstdlib>
extern "C" {
#else
#include <stdlib.h>
#endif

#if defined(__GNUC__)
#define POS_API __attribute__((visibility("default")))
#else
#define POS_API
#endif

/* Longest value, name or key the library writes into a caller buffer, without terminator. */
#define POS_MAX_VALUE 2047
/* Room for one value, name or key and its zero byte (POS_GetDataA, POS_GetDataKeybA). */
#define POS_VALUE_BUFFER (POS_MAX_VALUE + 1)
/* Room for one widened value and its two zero bytes (POS_GetDataW). */
#define POS_WIDE_BUFFER (2 * POS_MAX_VALUE + 2)
/* Size of the result buffer that POS_ConfigGet, POS_ErrorText and POS_GetDataFox share: a
 * longer result is cut to POS_RESULT_BUFFER - 1 bytes. */
#define POS_RESULT_BUFFER 8192

/* A window of the host: the handle from HOST_RegisterWindow (host_window.h); 0 is no window. */
typedef uintptr_t POS_HWND;

/*
 * A caller-owned string object that the library assigns (POS_GetData, POS_GetDataU,
 * POS_GetDataKeyb, POS_ConvNumber, POS_GetLogPath). Start it zeroed; the library replaces
 * `text` with a malloc'ed, zero-terminated copy of `length` bytes (the bytes may hold NUL,
 * as POS_GetDataU gives UTF-16 pairs). Free it with PosStringFree.
 */
typedef struct PosString {
    char* text;
    size_t length;
} PosString;

static inline void PosStringFree(PosString* s) {
    if (s) {
        free(s->text);
        s->text = NULL;
        s->length = 0;
    }
}

/*
 * An automation value for POS_SetDataOle, with the Windows type numbers. A string (POS_VT_BSTR)
 * is a zero-terminated UTF-16 array allocated with malloc; the library frees it when it clears
 * a by-value VARIANT. By-reference values (POS_VT_BYREF set) are never freed by the library.
 */
enum {
    POS_VT_EMPTY = 0, POS_VT_NULL = 1, POS_VT_I2 = 2, POS_VT_I4 = 3, POS_VT_R4 = 4,
    POS_VT_R8 = 5, POS_VT_CY = 6, POS_VT_DATE = 7, POS_VT_BSTR = 8, POS_VT_DISPATCH = 9,
    POS_VT_ERROR = 10, POS_VT_BOOL = 11, POS_VT_VARIANT = 12, POS_VT_UNKNOWN = 13,
    POS_VT_UI1 = 17, POS_VT_BYREF = 0x4000
};

/* C11 and C++ have anonymous unions; GCC and Clang take them in C99 as an extension. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define POS_ANONYMOUS_UNION union
#elif defined(__GNUC__)
#define POS_ANONYMOUS_UNION __extension__ union
#else
#error "pos.h: POS_VARIANT needs anonymous unions (C11, C++, or a GCC or Clang C99 mode)"
#endif

typedef struct POS_VARIANT {
    uint16_t vt;
    uint16_t reserved1, reserved2, reserved3;
    POS_ANONYMOUS_UNION {
        int16_t iVal;
        int32_t lVal;
        uint8_t bVal;
        float fltVal;
        double dblVal;
        int16_t boolVal;   /* 0 false, anything else true */
        int64_t cyVal;
        int32_t scode;
        double date;       /* days since 30 December 1899, fraction = time of day */
        uint16_t* bstrVal;
        int16_t* piVal;
        int32_t* plVal;
        uint8_t* pbVal;
        float* pfltVal;
        double* pdblVal;
        int16_t* pboolVal;
        uint16_t** pbstrVal;
        double* pdate;
        void* byref;
    };
} POS_VARIANT;

/* ---- Job description and data (no device access) ---- */

/* Job and submode; sends a held-back data packet first and closes the signed-journal file.
 * Returns 0, or 702/703 when closing that file failed. */
POS_API int POS_SetJob(int job, int submode);
POS_API int POS_GetJob(void);
POS_API void POS_HeadRemoveAll(void);
POS_API void POS_HeadAdd(const char* name);
POS_API int POS_HeadGetCount(void);
/* Cursor := position & 0xFF. */
POS_API void POS_HeadSetStart(int position);
/* The HEAD name at index, "" outside 0..count-1. */
POS_API const char* POS_HeadGet(int index);
POS_API void POS_IndexFieldRemoveAll(void);
POS_API void POS_IndexFieldSet(const char* name, const char* value);
POS_API void POS_DataRemoveAll(void);
/* Append one value to the packet to send. All return 0. */
POS_API int POS_SetData(const char* value);
POS_API int POS_SetDataAL(const char* bytes, unsigned length);
/* `bytes` is already UTF-16 big-endian. */
POS_API int POS_SetDataU(const char* bytes, unsigned length);
POS_API int POS_SetDataOle(POS_VARIANT value);

/* Next received value and its name. Return the cursor after the step (1 for the first value),
 * 0 when no value is left. */
POS_API int POS_GetData(PosString* value, PosString* name);
POS_API int POS_GetDataU(PosString* value, PosString* name);
/* value and name: POS_VALUE_BUFFER bytes each. */
POS_API int POS_GetDataA(char* value, char* name);
/* value16: POS_WIDE_BUFFER bytes, each byte b of the value as (0x00, b), then 0x00 0x00;
 * *zero := 0; name: POS_VALUE_BUFFER bytes. */
POS_API int POS_GetDataW(char* value16, int* zero, char* name);
/* value, the first character of SEPARATOR, name; in the shared result buffer. */
POS_API const char* POS_GetDataFox(void);
POS_API int POS_GetDataKeyb(PosString* value, PosString* key);
/* value and key: POS_VALUE_BUFFER bytes each. */
POS_API int POS_GetDataKeybA(char* value, char* key);
POS_API const char* POS_GetIndex(void);
/* Empties payloads and index value, state closed (an open link stays allocated), resets the
 * signed-journal store, JOB_ONLY := 0, last error := 0. Returns 0. */
POS_API int POS_Clear(void);

/* ---- Exchange and device ---- */

/* Both return the last error (0 on success). */
POS_API int POS_Send(void);
POS_API int POS_Receive(void);
/* Non-zero when the exchange is finished or an error is set. */
POS_API int POS_IsFinish(void);
POS_API void POS_Close(void);
POS_API void POS_Break(void);
POS_API int POS_Test(void);
POS_API void POS_Set_HWND(POS_HWND window);
POS_API int POS_Server_Listen(POS_HWND window);
POS_API int POS_Server_Connect(void);
POS_API void POS_Server_Stop(void);
/* 0 connected, 30 no answer, 9 no link kind. */
POS_API int POS_ModemCall(void);
/* 0, 33 no answer, 9 no link kind. */
POS_API int POS_ModemHangUp(void);
/* 0 while connected, else 1. */
POS_API int POS_ModemStatus(void);

/* ---- Settings, errors, logs and conversions ---- */

/* A key that POSdll.cfg holds keeps the file's value. */
POS_API void POS_ConfigSet(const char* key, const char* value);
/* The value as text in the shared result buffer; "" for an unknown key. */
POS_API const char* POS_ConfigGet(const char* key);
POS_API int POS_ErrorCode(void);
POS_API const char* POS_ErrorText(int code);
/* Last error := code and its line goes to the day's log. Returns 0. */
POS_API int POS_ErrorWrite(int code);
/* 0, or 1 when a file could not be deleted. */
POS_API int POS_DeleteLog(void);
POS_API void POS_GetLogPath(PosString* path);
/* Decimal separator conversion (toDot: DECIMAL -> "."; else "." -> DECIMAL).
 * Non-zero when the text is a valid number. */
POS_API int POS_ConvNumber(PosString* number, int toDot);
/* The same in place; the length does not change. */
POS_API void POS_ConvNumberA(char* number, int toDot);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_POS_H */
