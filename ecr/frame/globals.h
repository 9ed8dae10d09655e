#pragma once
// The library's one session per process: the global objects, built in this order when the
// library is loaded and destroyed in reverse order at unload (one object in one translation
// unit, so the order is the declaration order and not the link order):
//   theConnection, theConfig, theError, theRecord, theReceiptLines.
// The family drivers (terminal, serial, session) come after them: the library's binding file
// builds them at the first export call and binds them to their families (driver_registry.h),
// and they are destroyed before these objects at unload.
#include <cstdint>
#include <string>

#include "ecr/frame/frame_objects.h"

namespace ecr {

class CEcrConnection;
class CEcrConfig;
class CEcrError;
class CEcrRecord;
class CReceiptLines;
class IFamilyDriver;

// The global objects, all defined in globals.cpp (one translation unit, so they are built in
// the order above and destroyed in reverse).
extern CEcrConnection theConnection;
extern CEcrConfig theConfig;
extern CEcrError theError;
extern CEcrRecord theRecord;
extern CReceiptLines theReceiptLines;

// The objects above, as the binding file hands them to the family drivers.
FrameObjects ProcessObjects();

// First-call state of the exports.
struct LibraryState {
    bool ready = false;
    int typeCount = 0;
};
LibraryState& Library();

// What the frame reads of the current type row; the table in force is chosen anew at every
// call from LANGUAGE and FISCAL.
int32_t CurrentLanguage();
bool CurrentFiscal();
int32_t CurrentFamily();      // family of row ECR_TYPE of the table in force; 0 when none
int32_t CurrentGroup();
std::string CurrentTypeName();  // display name of the current row, "" when none
int TypeCount();              // rows counted at the first call (the default table's 35)

// What the error state and the logs read of the other objects.
const IFamilyDriver& CurrentRowDriver();      // the driver of CurrentFamily()
std::string FamilyErrorText(int32_t code);  // the current family's own text, "" when none
// The text of the open session (driver_registry.h's SessionDriver) for a number the library's
// tables do not list; "" without a session or a text.
std::string SessionErrorText(int32_t code, int32_t language);
std::string IndexText();     // the record's key text when INDEX is not 0, else the current
                             // index of the family that stamps the logs (StampsLogIndex)
int32_t EcrNumber();
int32_t AppNumber();
bool DeleteLogFileOn();
bool ModemLogOn();           // LOG_TO_FILE and LOG_TO_FILE_PACKET together

}  // namespace ecr

