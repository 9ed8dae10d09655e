#pragma once
// The session driver of the component family: one operation for each export the family
// serves, plus the component's own error text, in the slot order the component family's driver
// keeps. The frame holds at most one (theComDriver): ECR_Open of a component-family row makes
// it through the family's IFamilyDriver::CreateSessionDriver, every export calls it first while
// it exists, and ECR_Close deletes it unless its Close clears `deleteMe`.
#include <cstdint>
#include <string>

namespace ecr {

class IEcrDriver {
public:
    virtual ~IEcrDriver() = default;

    // kSetUnknownName, kSetStored, kDriverSetAccepted, kDriverSetUnsupported: the library sets
    // the variable too; kSetBadModemSwitch, kDriverHandled, kSetOutOfRange, kSetRefused: the
    // driver's answer stands; kDriverStop: the export returns 0 at once; anything else: error
    // 34006 (config.h).
    virtual int32_t ConfigSet(const char* name, const char* value) = 0;        // 0
    virtual void ConfigGet(const char* name, char* buffer, int32_t size) = 0;  // 1
    virtual void Clear() = 0;                                                  // 2
    virtual int32_t Open() = 0;                                                // 3
    // `deleteMe` arrives true; a driver that must outlive the close sets it to false.
    virtual int32_t Close(bool& deleteMe) = 0;                                 // 4
    virtual void Abort() = 0;                                                  // 5
    virtual int32_t Action(const char* table, int32_t type) = 0;               // 6
    virtual void HeadRemoveAll() = 0;                                          // 7
    virtual void HeadAdd(const char* heads) = 0;                               // 8
    virtual void HeadGet(int32_t index, char* buffer, int32_t size) = 0;       // 9
    virtual int32_t HeadCount() = 0;                                           // 10
    virtual void DataRemoveAll() = 0;                                          // 11
    virtual void DataHeadSet(const char* head, const char* value) = 0;         // 12
    virtual void DataHeadGet(const char* head, char* buffer, int32_t size) = 0;  // 13, no export
    virtual void DataAdd(const char* value) = 0;                               // 14
    virtual void DataGet(int32_t index, char* buffer, int32_t size) = 0;       // 15
    virtual int32_t DataCount() = 0;                                           // 16
    virtual int32_t Receive() = 0;                                             // 17
    virtual int32_t Send() = 0;                                                // 18
    virtual int32_t Update() = 0;                                              // 19
    virtual void IndexFieldSet(const char* from, const char* to) = 0;          // 20
    virtual void IndexFieldRemoveAll() = 0;                                    // 21
    virtual void GetIndex(char* buffer, int32_t size) = 0;                     // 22
    virtual int32_t ErrorCode() = 0;                                           // 23
    virtual int32_t ErrorLevel() = 0;                                          // 24
    virtual void ErrorText(char* buffer, int32_t size, int32_t code) = 0;      // 25
    virtual void ErrorWrite(int32_t code) = 0;                                 // 26
    // The component's text for an error number the library's tables do not list; language -1
    // means LANGUAGE. "" when the component has none.
    virtual std::string GetLibraryErrorText(int32_t code, int32_t language) = 0;  // 27
    virtual void DeleteLog() = 0;                                              // 28
};

}  // namespace ecr
