#ifndef MORVANE_ECR_H
#define MORVANE_ECR_H
/*
 * The register library: one exchange with one cash register per process.
 *
 * Texts cross this interface as zero-terminated 8-bit Windows-1250 strings; a null text
 * argument counts as "". Output texts go into a buffer the caller owns: a null buffer or a
 * size of 0 or less is refused with error 32800, a longer text is cut to size - 1 characters,
 * and the buffer is always terminated. No call throws; a failure is reported by the result
 * and by ECR_ErrorCode / ECR_ErrorLevel / ECR_ErrorText.
 *
 * All calls are meant for one thread. While a call waits for a device it pumps the calling
 * thread's message queue (host_window.h), so a host window stays alive and its handler or the
 * host's pump hook may call ECR_Abort. A result of 1 always comes with ECR_ErrorCode() 0;
 * ECR_ErrorText with the code -1 gives the text of the current error. The guide:
 * docs/ecr.md.
 */
#include <stdint.h>

#if defined(__GNUC__)
#define ECR_API __attribute__((visibility("default")))
#else
#define ECR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A host window as HOST_RegisterWindow (host_window.h) gives it: an opaque key, never an
 * address. Progress messages are posted to it; an unknown key gets nothing. */
typedef uintptr_t ECR_WINDOW;

ECR_API void ECR_Abort(void);                                                  /*  1 */
ECR_API int32_t ECR_Action(const char* table, int32_t type);                   /*  2 */
ECR_API int32_t ECR_AutoDetect(void);                                          /*  3 */
ECR_API void ECR_Clear(void);                                                  /*  4 */
ECR_API int32_t ECR_Close(void);                                               /*  5 */
ECR_API void ECR_ConfigGet(const char* name, char* buffer, int32_t size);      /*  6 */
ECR_API int32_t ECR_ConfigSet(const char* name, const char* value);            /*  7 */
ECR_API void ECR_DataAdd(const char* value);                                   /*  8 */
ECR_API int32_t ECR_DataCount(void);                                           /*  9 */
ECR_API void ECR_DataGet(int32_t index, char* buffer, int32_t size);           /* 10 */
ECR_API void ECR_DataHeadSet(const char* head, const char* value);             /* 11 */
ECR_API void ECR_DataRemoveAll(void);                                          /* 12 */
ECR_API void ECR_DeleteLog(void);                                              /* 13 */
ECR_API int32_t ECR_ErrorCode(void);                                           /* 14 */
ECR_API int32_t ECR_ErrorLevel(void);                                          /* 15 */
ECR_API void ECR_ErrorText(char* buffer, int32_t size, int32_t code);          /* 16 */
ECR_API void ECR_ErrorWrite(int32_t code);                                     /* 17 */
ECR_API void ECR_GetIndex(char* buffer, int32_t size);                         /* 18 */
ECR_API void ECR_HeadAdd(const char* heads);                                   /* 19 */
ECR_API int32_t ECR_HeadCount(void);                                           /* 20 */
ECR_API void ECR_HeadGet(int32_t index, char* buffer, int32_t size);           /* 21 */
ECR_API void ECR_HeadRemoveAll(void);                                          /* 22 */
ECR_API void ECR_IndexFieldRemoveAll(void);                                    /* 23 */
ECR_API void ECR_IndexFieldSet(const char* from, const char* to);              /* 24 */
ECR_API int32_t ECR_ModemDialUp(const char* phoneNumber);                      /* 25 */
ECR_API int32_t ECR_ModemHangUp(void);                                         /* 26 */
ECR_API int32_t ECR_ModemStatus(void);                                         /* 27 */
ECR_API int32_t ECR_Open(void);                                                /* 28 */
ECR_API int32_t ECR_OpenCorrect(const char* type, const char* kind);           /* 29 */
ECR_API int32_t ECR_Receive(void);                                             /* 30 */
ECR_API int32_t ECR_Send(void);                                                /* 31 */
ECR_API int32_t ECR_TypePluCorrect(const char* type, const char* plu,
                                   const char* barcode);                       /* 32 */
ECR_API int32_t ECR_TypeCount(void);                                           /* 33 */
ECR_API int32_t ECR_TypeGet(int32_t index, char* buffer, int32_t size);        /* 34 */
ECR_API int32_t ECR_Update(void);                                              /* 35 */
ECR_API int32_t ECR_ActionCorrect(const char* type, const char* table);        /* 36 */
ECR_API int32_t ECR_GetPluMaxCount(const char* type);                          /* 37 */
ECR_API int32_t ECR_SetMsgParams(ECR_WINDOW window, uint32_t message,
                                 int32_t reserved);                            /* 38 */

#ifdef __cplusplus
}
#endif

#endif
