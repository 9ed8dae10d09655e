#pragma once
// Our session library for second-family registers (build/lib/libquintrel.so). Every call runs
// on the caller's thread and returns when its one exchange with the register is over; none
// waits longer than its time-out (docs/quintrel.md). A request to the register is started by
// QuintrelRequest, advanced by QuintrelPoll (the caller pumps its messages between polls, so
// its window stays alive and an abort can arrive) and collected by QuintrelFetch.
//
// Every call returns a library status: 0 ok, 1 no answer (resendings included), 2 the line is
// not open, 3 the register has no session for the address, 4 the port cannot be opened,
// 5 answers kept arriving damaged, 6 a request did not finish in time, 7 bad arguments,
// 8 an answer that does not fit its call, 9 the line failed. With status 0 the register's own
// result is in *deviceCode (0 good) and, where the call has one, its reply word in *reply
// (100 accepted). Message buffers (payloads, answers, keys, conditions) are always
// QUINTREL_MESSAGE_SIZE bytes: the library never reads or writes past them.
#include <stdint.h>

#define QUINTREL_API __attribute__((visibility("default")))
#define QUINTREL_MESSAGE_SIZE 1500

#ifdef __cplusplus
extern "C" {
#endif

// Opens serial port COM<port> ("COM<n>_DEVICE" may name its device) at `baud`, 8N1. Any
// earlier line is closed first and the library's exchange state starts afresh.
QUINTREL_API int32_t QuintrelOpen(uint8_t port, uint16_t baud);
QUINTREL_API int32_t QuintrelClose(void);

// `protocol` and `name` are fixed fields of 20 bytes; a name need not be terminated.
QUINTREL_API int32_t QuintrelLogin(uint32_t address, const char* protocol, const char* name, int32_t* deviceCode);
QUINTREL_API int32_t QuintrelLogout(uint32_t address, int32_t* deviceCode);

// `text20` and `text10` receive the register's name of the table and its record count.
QUINTREL_API int32_t QuintrelOpenTable(uint32_t address, uint16_t table, char* text20, char* text10, int32_t* reply,
                                       int32_t* deviceCode);
QUINTREL_API int32_t QuintrelCloseTable(uint32_t address, int32_t* reply, int32_t* deviceCode);
QUINTREL_API int32_t QuintrelClearTable(uint32_t address, int32_t* reply, int32_t* deviceCode);
// `conditions` holds `count` conditions: field u16, operator u16 (1 at most, 2 at least, 3 not
// equal), value item.
QUINTREL_API int32_t QuintrelRequestRange(uint32_t address, int32_t* reply, uint8_t count, const uint8_t* conditions,
                                          int32_t* deviceCode);
// *count: in the most records per message the caller takes, out what the register grants.
QUINTREL_API int32_t QuintrelStartTransfer(uint32_t address, int32_t* reply, int32_t* count, uint32_t* block,
                                           int32_t* deviceCode);
// `fields` holds `count` triples (field number, item type, value length).
QUINTREL_API int32_t QuintrelSetWriteFields(uint32_t address, int32_t* reply, uint16_t count, const uint16_t* fields,
                                            int32_t* deviceCode);
// `key` holds one item at its start.
QUINTREL_API int32_t QuintrelDeleteRecord(uint32_t address, int32_t* reply, const uint8_t* key, int32_t* deviceCode);
// `message` is a record message; its first word is its length.
QUINTREL_API int32_t QuintrelPutRecord(uint32_t address, int32_t* reply, const uint8_t* message, int32_t* deviceCode);
QUINTREL_API int32_t QuintrelSetReadFields(uint32_t address, int32_t* reply, uint16_t count, const uint16_t* fields,
                                           int32_t* deviceCode);
// The next message of records into `message` (the rest of the buffer is zeroed); *count
// receives the number of records in it.
QUINTREL_API int32_t QuintrelReadFirst(uint32_t address, int32_t* reply, int32_t* count, uint32_t* block,
                                       uint8_t* message, int32_t* deviceCode);
QUINTREL_API int32_t QuintrelReadNext(uint32_t address, int32_t* reply, int32_t* count, uint32_t* block,
                                      uint8_t* message, int32_t* deviceCode);
QUINTREL_API int32_t QuintrelOpenJob(uint32_t address, uint16_t job, int32_t* reply, int32_t* deviceCode);
QUINTREL_API int32_t QuintrelCloseJob(uint32_t address, int32_t* reply, int32_t* deviceCode);
// `request` holds items from its start; the first all-zero item head (a cleared rest) ends
// them.
QUINTREL_API int32_t QuintrelRequest(uint32_t address, int32_t* reply, uint16_t code, const uint8_t* request,
                                     int32_t* deviceCode);
// *progress: 1 queued, 2 running, 3 the answer is ready.
QUINTREL_API int32_t QuintrelPoll(uint32_t address, int32_t* reply, uint32_t* progress, int32_t* deviceCode);
// The answer's items into `answer` (the rest zeroed); *count receives their number.
QUINTREL_API int32_t QuintrelFetch(uint32_t address, int32_t* reply, int32_t* count, uint8_t* answer,
                                   int32_t* deviceCode);
// The object's value as one item into `payload` (the rest zeroed).
QUINTREL_API int32_t QuintrelReadObject(uint32_t address, uint16_t id, uint8_t* payload, int32_t* deviceCode);
// `payload` holds one item at its start.
QUINTREL_API int32_t QuintrelWriteObject(uint32_t address, uint16_t id, const uint8_t* payload, int32_t* deviceCode);

#ifdef __cplusplus
}
#endif
