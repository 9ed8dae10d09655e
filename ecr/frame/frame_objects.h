#pragma once
// What the frame hands a family driver when it binds it: the objects of the library's session
// that the driver works on. A driver reaches the connection, the configuration, the error
// state, the record and the receipt lines only through these, never through the process's
// globals, so a driver built over other objects (a test's) reads and writes only those.
namespace ecr {

class CEcrConnection;
class CEcrConfig;
class CEcrError;
class CEcrRecord;
class CReceiptLines;

struct FrameObjects {
    CEcrConnection& connection;
    CEcrConfig& config;
    CEcrError& error;
    CEcrRecord& record;
    CReceiptLines& receiptLines;
};

}  // namespace ecr
