#pragma once
// The error numbers of the register library, each named once. The frame, every family driver
// and the exports use these names; the texts of the numbers are in the error table
// (error_texts.cpp). A number some families use in a sense of their own says so beside it.
#include <cstdint>

namespace ecr {

inline constexpr int32_t kErrNone = 0;  // no error
inline constexpr int32_t kErrPortOpen = 4;  // the designated port cannot be opened
inline constexpr int32_t kErrWrongRegisterNumber = 7;  // wrong register number; also a port the serial link could not use
inline constexpr int32_t kErrBadEcrType = 8;  // invalid or unsupported register type
inline constexpr int32_t kErrModem = 9;  // modem connection error
inline constexpr int32_t kErrLinkTimeout = 10;  // the link could not be made in time
inline constexpr int32_t kErrNotConnected = 11;  // the register is not connected
inline constexpr int32_t kErrUserAbort = 16;  // the exchange was ended by the user (ECR_Abort)
inline constexpr int32_t kErrLogoFile = 31;  // a graphic logo's bitmap file cannot be opened
inline constexpr int32_t kErrBadParameter = 49;  // a bad input parameter
inline constexpr int32_t kErrNoData = 50;  // the record holds no data
inline constexpr int32_t kErrForbiddenCall = 60;  // a call not allowed now: a transfer after ECR_Close, a count of a table without one, a job already open
inline constexpr int32_t kErrTextFile = 67;  // the TXT data file cannot be opened
inline constexpr int32_t kErrActionUnsupported = 78;  // the action is not supported
inline constexpr int32_t kErrUpdateWithoutIndex = 79;  // an update over a table without an index
inline constexpr int32_t kErrRangeInteger = 80;  // an integer outside its range
inline constexpr int32_t kErrRangeInteger64 = 81;  // a 64-bit integer outside its range
inline constexpr int32_t kErrRangeNumber = 82;  // a number outside the required range (also one its device field cannot hold)
inline constexpr int32_t kErrRangeText = 83;  // a text too long (also a journal line the link could not hand out)
inline constexpr int32_t kErrRangeBoolean = 84;  // a value outside the boolean range
inline constexpr int32_t kErrUndefinedOperation = 101;  // undefined or unsupported operation (e.g. the link still runs a job)
inline constexpr int32_t kErrNoDataPointer = 104;  // the link refused the job's arguments
inline constexpr int32_t kErrPortNotOpen = 106;  // the port was not opened
inline constexpr int32_t kErrNotInitialised = 107;  // the register was not initialised (greeting failed, or the link wants one)
inline constexpr int32_t kErrDataNotAdded = 108;  // data not added (too many, or invalid)
inline constexpr int32_t kErrNoStoreRaw = 109;  // a signed journal read without STORE_RAW
inline constexpr int32_t kErrNoClosingJob = 120;  // no clearing job for the table read
inline constexpr int32_t kErrCommunicating = 201;  // a transfer is already under way
inline constexpr int32_t kErrNoAnswer = 203;  // no answer from the register
inline constexpr int32_t kErrWrongTypeOrCommand = 204;  // wrong register type or command (answers kept arriving damaged)
inline constexpr int32_t kErrWriteRefused = 205;  // data transfer PC to register failed
inline constexpr int32_t kErrReadRefused = 206;  // a data packet from the register is missing
inline constexpr int32_t kErrNoEndPacket = 207;  // the end packet is missing (the answer does not fit)
inline constexpr int32_t kErrSaleInProgress = 209;  // the register is busy with a sale
inline constexpr int32_t kErrLineTimeout = 210;  // the connection timed out
inline constexpr int32_t kErrIndexCorrected = 220;  // a bad index that is corrected, the value still taken
inline constexpr int32_t kErrInvalidIndex = 221;  // an invalid index (out of range)
inline constexpr int32_t kErrCannotSend = 222;  // the data cannot be sent to the register
inline constexpr int32_t kErrInvalidData = 224;  // invalid data that cannot be sent to the register
inline constexpr int32_t kErrIgnored = 225;  // a setting out of range, ignored
inline constexpr int32_t kErrInvalidValue = 226;  // an invalid value (a name that is not in its list)
inline constexpr int32_t kErrReadOnly = 227;  // read-only data that cannot be programmed
inline constexpr int32_t kErrWrongData = 240;  // wrong data received
inline constexpr int32_t kErrSendFailed = 241;  // sending failed (the register refused number or model)
inline constexpr int32_t kErrSendFailedUnknown = 242;  // sending failed for an unknown reason
inline constexpr int32_t kErrUnknownRecord = 250;  // a journal record kind the decoder does not know
// 250 to 254 also refuse a record of the component's sales journal (its XML tags): 250 a record
// that is no tag, 254 an attribute the element does not have or a value it does not take.
inline constexpr int32_t kErrXmlTagKind = 251;  // a tag of the wrong kind (opening, closing or empty) for its element
inline constexpr int32_t kErrXmlElement = 252;  // an element the sales journal does not have
inline constexpr int32_t kErrXmlAttribute = 253;  // an attribute that is not name="value"
inline constexpr int32_t kErrJournalDecode = 254;  // a binary journal that cannot be decoded (records do not end at the block end)
inline constexpr int32_t kErrReceiptCut = 255;  // the journal stream ends inside a receipt
inline constexpr int32_t kErrJournalBlock = 256;  // a journal block that cannot be taken: an article code block of an unknown type, or a stream ending before its block
inline constexpr int32_t kErrJournalOverrun = 257;  // journal data beyond what it may hold: a code variant other than 1 to 3, or records running past the stream
inline constexpr int32_t kErrUnexpectedForm = 258;  // data in another form than expected: a receipt record type the stream does not have, or a date, time or format object
inline constexpr int32_t kErrDamagedData = 259;  // data that cannot be decoded (damaged)
inline constexpr int32_t kErrModemInUse = 270;  // a modem cannot be hung up during an exchange
inline constexpr int32_t kErrQuantity = 307;  // quantity out of range
inline constexpr int32_t kErrPrice = 308;  // price out of range
inline constexpr int32_t kErrNoReceipt = 316;  // no receipt open
inline constexpr int32_t kErrWrongCharacters = 317;  // a message with wrong characters
inline constexpr int32_t kErrWrongType = 348;  // wrong register type
inline constexpr int32_t kErrWrongParameters = 371;  // wrong parameters
inline constexpr int32_t kErrPluCount = 390;  // more PLUs than the memory holds, or a misfit record
inline constexpr int32_t kErrPluIndex = 391;  // a PLU number outside its range
inline constexpr int32_t kErrPluNotSendable = 392;  // the PLU cannot be sent to the register
inline constexpr int32_t kErrLinkRange = 393;  // a linked PLU number out of range
inline constexpr int32_t kErrLinkFull = 394;  // no room left in the PLU link table
inline constexpr int32_t kErrTooManyRecords = 395;  // too many records (also a full line buffer)
inline constexpr int32_t kErrBadRecordIndex = 396;  // an invalid record index
inline constexpr int32_t kErrBadInput = 397;  // erroneous input data (a value that cannot be encoded)
inline constexpr int32_t kErrIrrelevant = 398;  // a field this record type does not take
inline constexpr int32_t kErrDeviceStatus = 400;  // a device status without a text of its own
inline constexpr int32_t kErrNoMessage = 440;  // a message without lines
inline constexpr int32_t kErrStartRefusedBase = 500;  // a refused start: this plus the reason
inline constexpr int32_t kErrSessionReplyRefused = 504;  // the session register answered a request with a refusing reply word
inline constexpr int32_t kErrRawJournal = 700;  // the raw journal file cannot be written
inline constexpr int32_t kErrJournalCreate = 701;  // the signed journal file cannot be created
inline constexpr int32_t kErrJournalWrite = 702;  // the signed journal file cannot be written
inline constexpr int32_t kErrJournalData = 710;  // the journal received holds damaged data
inline constexpr int32_t kErrNoMemory = 998;  // an unknown index at the PLU remap
inline constexpr int32_t kErrUnsupportedInType = 999;  // not supported by the register type
inline constexpr int32_t kErrConnectCall = 3480;  // the component's connect call failed
inline constexpr int32_t kLinkStatusBase = 10000;  // a status of the session library without a number of its own: this plus the status
inline constexpr int32_t kDeviceAlreadyConnected = 12301;  // the session register is already connected
inline constexpr int32_t kDeviceCannotRead = 12309;  // a settings object of the session register that cannot be read
inline constexpr int32_t kDeviceCannotErase = 12320;  // records of the session register that may not be deleted
inline constexpr int32_t kErrExceptionBase = 32000;  // exceptions: this plus the category
inline constexpr int32_t kErrUnknownError = 32001;  // an unknown error
inline constexpr int32_t kErrInternalError = 32002;  // the text of an inner category
inline constexpr int32_t kErrExceptionBadInput = 32003;  // the text of the argument and data categories
inline constexpr int32_t kErrErrorNumber = 32004;  // the text before an exception's value
inline constexpr int32_t kErrAt = 32005;  // the base text of an error location
inline constexpr int32_t kErrRegisterLink = 32006;  // the text of the no-data and device categories
inline constexpr int32_t kErrSupplementary = 32007;  // a supplementary text
inline constexpr int32_t kErrComError = 33998;  // a component call failed
inline constexpr int32_t kErrUnknownException = 33999;  // an exception of an unknown kind
inline constexpr int32_t kErrConfigNotSet = 34000;  // a setting not set
inline constexpr int32_t kErrConfigInvalid = 34001;  // a setting with an invalid value
inline constexpr int32_t kErrConfigOutOfRange = 34002;  // a setting out of range
inline constexpr int32_t kErrConfigUnknown = 34003;  // an unknown setting
inline constexpr int32_t kErrConfigUnsupported = 34004;  // a setting not supported
inline constexpr int32_t kErrConfigCannotSet = 34005;  // a setting that cannot be set
inline constexpr int32_t kErrConfigUnexpected = 34006;  // an unexpected answer of a driver's setting
inline constexpr int32_t kErrDriverLoad = 36000;  // the driver cannot be loaded
inline constexpr int32_t kErrSessionDeviceBase = 65536;  // a device code of the session register (1 to 4095): this plus the code
inline constexpr int32_t kErrWarningBase = 1000000;  // a warning of the serial register: this plus kErrWarningStatusStep times the status plus the device status
inline constexpr int32_t kErrLinkErrorBase = 1500000;  // an error of the serial link library: this plus its number
// Not a number of its own: the step of the status within a serial warning (kErrWarningBase).
inline constexpr int32_t kErrWarningStatusStep = 1000;

}  // namespace ecr
