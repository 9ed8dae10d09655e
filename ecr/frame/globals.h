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

// The index text of a log line's stamp and of ECR_GetIndex: the record's key text when INDEX
// is not 0, else the current index of the family that stamps the logs (StampsLogIndex).
std::string IndexText();

}  // namespace ecr

