/*
 * Keeps the host's settings in the object and turns most other calls into one request to the
 * register. Language, model, protocol, decimal sign and port are only stored when set; Connect
 * opens the port and sends the rest, so they must be set before it. Nearly every later method
 * packs its arguments with a wire::Writer and goes through Remote, which sends them over link_ and
 * splits the reply into an HRESULT, a status and remaining bytes. Methods with results to hand
 * back unpack those bytes, while the others go through Simple. Failures of the line or of an
 * argument's value mostly appear in the status, with kS_OK returned.
 */
#include "links/component/comm_lib_object.h"

#include <algorithm>
#include <cctype>

#include "links/component/host_files.h"
#include "links/component/statuses.h"

namespace kelvox {

namespace {

using wire::FromUtf8;
using wire::ToUtf8;

// The models this component drives (the low 16 bits of the register library's model codes).
constexpr int32_t kKnownModels[] = {329, 330, 332, 362};

// The raw journal is fetched in pieces and kept whole before it is written; a register that
// claims more than this is not believed.
constexpr size_t kLargestRawJournal = 16u * 1024 * 1024;

// Compares without regard to ASCII case. The four-iterator std::equal also compares lengths, so
// "port" does not match "port2". The casts matter because std::tolower is undefined for a negative
// char, which a UTF-8 byte can be.
bool SameName(const std::string& a, const char* b) {
    const std::string other = b;
    return std::equal(a.begin(), a.end(), other.begin(), other.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// An unknown language leaves the previous one in place. GetErrorText uses a new language at once,
// but the register is told of it only in Connect.
HRESULT CCommLib::Initialize(const Bstr& language, int32_t* status) {
    if (!status) return kE_POINTER;
    const std::string text = ToUtf8(language);
    if (SameName(text, "CZ")) language_ = Language::Czech;
    else if (SameName(text, "SK")) language_ = Language::Slovak;
    else if (SameName(text, "EN")) language_ = Language::English;
    else {
        *status = kStatusBadValue;
        return kS_OK;
    }
    *status = kStatusOk;
    return kS_OK;
}

// A refused code keeps the earlier model. The accepted one stays in model_ until Connect sends it.
HRESULT CCommLib::SetEcr(int32_t modelCode, int32_t* status) {
    if (!status) return kE_POINTER;
    if (std::find(std::begin(kKnownModels), std::end(kKnownModels), modelCode) == std::end(kKnownModels)) {
        *status = kStatusUnknownModel;
        return kS_OK;
    }
    model_ = modelCode;
    *status = kStatusOk;
    return kS_OK;
}

// Setting names match in any case, but protocol values must match exactly: "1.01f" is refused. A
// refused value leaves the stored setting unchanged, and an accepted one reaches the line or the
// register at the next successful pass through Connect.
HRESULT CCommLib::SetCfg(const Bstr& name, const Bstr& value, int32_t* status) {
    if (!status) return kE_POINTER;
    const std::string key = ToUtf8(name);
    const std::string text = ToUtf8(value);
    *status = kStatusOk;
    if (SameName(key, "limit_protocol")) {
        if (text == "1.01F" || text == "1.00NF") protocol_ = text;
        else *status = kStatusBadValue;
    } else if (SameName(key, "port")) {
        // A component without a port cannot reach a register: an empty port is refused as a
        // port that cannot be opened.
        std::string port;
        // Parsed into locals first because ParsePortText fills its outputs before it has checked
        // everything: for "COM3:38400,x" the port name is already written when the parity is
        // refused. The members change only once the whole text is accepted.
        platform::SerialSettings settings;
        if (text.empty()) *status = kStatusPortNotOpen;
        else if (!ParsePortText(text, port, settings)) *status = kStatusBadValue;
        else {
            port_ = port;
            settings_ = settings;
            portGiven_ = true;
        }
    } else if (SameName(key, "dec_sep")) {
        // The size is counted in UTF-8 bytes, so a sign outside ASCII, which takes two bytes or
        // more, is refused.
        if (text.size() == 1 && std::ispunct(static_cast<unsigned char>(text[0]))) decimal_ = text;
        else *status = kStatusBadValue;
    } else {
        *status = kStatusUnknownTable;
    }
    return kS_OK;
}

// The single path to the register. When the line itself fails, hr stays kS_OK, status holds the
// line's code and rest is empty, so callers can unpack rest without first asking whether the call
// succeeded.
CCommLib::Answer CCommLib::Remote(uint8_t method, std::vector<uint8_t> payload) {
    Answer answer;
    if (!connected_) {
        answer.status = kStatusNotConnected;
        return answer;
    }
    std::vector<uint8_t> bytes;
    const int32_t line = link_.Call(method, payload, bytes);
    if (line != kStatusOk) {
        answer.status = line;
        return answer;
    }
    wire::Reader reader(bytes);
    if (!reader.i32(answer.hr) || !reader.i32(answer.status)) {
        answer.status = kStatusDamaged;
        return answer;
    }
    // The reader has already consumed hr and status, so the unread tail is the method's own data.
    // With 20 bytes received and 12 remaining, the copy starts at offset 8.
    answer.rest.assign(bytes.end() - static_cast<long>(reader.remaining()), bytes.end());
    return answer;
}

// For requests whose reply is only an HRESULT and a status. The pointer is checked before sending,
// so a null status never causes an action at the register that could not be reported.
HRESULT CCommLib::Simple(uint8_t method, std::vector<uint8_t> payload, int32_t* status) {
    if (!status) return kE_POINTER;
    const Answer answer = Remote(method, std::move(payload));
    *status = answer.status;
    return answer.hr;
}

// Connecting twice succeeds without sending anything, and the arguments of the second call are
// ignored. Changed settings therefore need a Disconnect first.
HRESULT CCommLib::Connect(int32_t first, int32_t second, int32_t* status) {
    if (!status) return kE_POINTER;
    if (connected_) {
        *status = kStatusOk;
        return kS_OK;
    }
    if (!portGiven_ || link_.Open(port_, settings_) != kStatusOk) {
        *status = kStatusPortNotOpen;
        return kS_OK;
    }
    // Indexed by the numeric value of Language, so the order here must follow that enumeration.
    static constexpr const char* kLanguageNames[] = {"CZ", "SK", "EN"};
    // Set before the greeting because Remote refuses to send while it is false; the failure branch
    // below takes it back.
    connected_ = true;
    const Answer answer = Remote(wire::kConnect, wire::Writer()
                                                     .i32(first)
                                                     .i32(second)
                                                     .i32(model_)
                                                     .text(kLanguageNames[static_cast<int>(language_)])
                                                     .text(protocol_)
                                                     .text(decimal_)
                                                     .take());
    *status = answer.status;
    if (Failed(answer.hr) || answer.status != kStatusOk) {
        // Without this, a refused greeting would leave the object marked as connected, and the
        // next Connect would report success without greeting the register.
        connected_ = false;
        link_.Close();
    }
    return answer.hr;
}

HRESULT CCommLib::Disconnect(int32_t* status) {
    if (!status) return kE_POINTER;
    if (!connected_) {
        *status = kStatusNotConnected;
        return kS_OK;
    }
    // The port is closed whatever the register answers. The caller may get an error status here
    // and still end up disconnected.
    const Answer answer = Remote(wire::kDisconnect, {});
    connected_ = false;
    link_.Close();
    *status = answer.status;
    return answer.hr;
}

HRESULT CCommLib::Abort(int32_t* result) {
    if (!result) return kE_POINTER;
    // Called from the host's window while a call waits: that call ends with kStatusAborted.
    if (link_.RequestAbort()) {
        *result = kStatusOk;
        return kS_OK;
    }
    // With no call waiting, the abort travels as an ordinary request. In the other case
    // RequestAbort only raises a flag, which the waiting call notices after pumping messages, so
    // that call ends after this method has returned.
    return Simple(wire::kAbort, {}, result);
}

HRESULT CCommLib::Query(const Bstr& path, Bstr* answer, int32_t* status) {
    if (!answer || !status) return kE_POINTER;
    const Answer a = Remote(wire::kQuery, wire::Writer().text(ToUtf8(path)).take());
    std::string text;
    wire::Reader reader(a.rest);
    *status = a.status;
    *answer = reader.text(text) ? FromUtf8(text) : Bstr();
    return a.hr;
}

// There is no status parameter: the register's status is itself the answer, and any value other
// than 1 reads as false.
HRESULT CCommLib::CheckTable(const Bstr& table, bool* exists) {
    if (!exists) return kE_POINTER;
    const Answer a = Remote(wire::kCheckTable, wire::Writer().text(ToUtf8(table)).take());
    *exists = a.status == 1;
    return a.hr;
}

HRESULT CCommLib::OpenTable(const Bstr& table, int32_t* status) {
    return Simple(wire::kOpenTable, wire::Writer().text(ToUtf8(table)).take(), status);
}

HRESULT CCommLib::SetTableParam(const Bstr& name, const Bstr& value, int32_t* status) {
    if (!status) return kE_POINTER;
    const std::string key = ToUtf8(name);
    // This one parameter is handled on the host's side, where the file lives; every other name
    // goes to the register with its spelling unchanged.
    if (SameName(key, "store_raw")) {
        *status = StoreRawJournal(ToUtf8(value));
        return kS_OK;
    }
    return Simple(wire::kSetTableParam, wire::Writer().text(key).text(ToUtf8(value)).take(), status);
}

// The open table's raw journal, as the register keeps it, into the host's file. An empty name
// stores nothing and is accepted: the host asked for no copy.
int32_t CCommLib::StoreRawJournal(const std::string& fileName) {
    if (fileName.empty()) return kStatusOk;
    if (!connected_) return kStatusNotConnected;
    // Checked before the transfer, so a name that would be refused does not cost a whole journal
    // read.
    if (ResolveHostFile(fileName).empty()) return kStatusBadValue;
    std::vector<uint8_t> journal;
    for (;;) {
        // The bytes already held serve as the next offset. For a total of 5000 arriving in pieces
        // of 2000, the requests start at 0, 2000 and 4000, and the last piece brings 1000. The
        // size limit keeps the offset well within int32_t.
        const Answer a = Remote(wire::kReadRaw, wire::Writer()
                                                    .i32(static_cast<int32_t>(journal.size()))
                                                    .i32(static_cast<int32_t>(wire::kMaxBlob))
                                                    .take());
        if (Failed(a.hr)) return kStatusBadValue;
        if (a.status != kStatusOk) return a.status;
        wire::Reader reader(a.rest);
        int32_t total = 0;
        std::vector<uint8_t> piece;
        // The total is read anew with each piece, and the sign is tested before the cast to
        // size_t. A piece that would run past the total is rejected before it is appended.
        if (!reader.i32(total) || !reader.blob(piece) || total < 0 ||
            static_cast<size_t>(total) > kLargestRawJournal || journal.size() + piece.size() > static_cast<size_t>(total))
            return kStatusDamaged;
        journal.insert(journal.end(), piece.begin(), piece.end());
        // Tested before the empty-piece check so that a journal of total 0 counts as complete and
        // yields an empty file.
        if (journal.size() == static_cast<size_t>(total)) break;
        // An empty piece before the end would make the loop ask for the same offset forever.
        if (piece.empty()) return kStatusDamaged;
    }
    // Written only once complete: WriteHostFile empties the file first, so a transfer that breaks
    // off earlier leaves an existing file as it was.
    return WriteHostFile(fileName, journal) ? kStatusOk : kStatusBadValue;
}

HRESULT CCommLib::CloseDocument(int32_t* status) { return Simple(wire::kCloseDocument, {}, status); }

HRESULT CCommLib::ClearTable(const Bstr& table, int32_t* status) {
    return Simple(wire::kClearTable, wire::Writer().text(ToUtf8(table)).take(), status);
}

HRESULT CCommLib::SelectFields(const Bstr& tabSeparatedNames, int32_t* status) {
    return Simple(wire::kSelectFields, wire::Writer().text(ToUtf8(tabSeparatedNames)).take(), status);
}

HRESULT CCommLib::DeleteRecords(const Bstr& first, const Bstr& last, int32_t flag, int32_t* status) {
    return Simple(wire::kDeleteRecords, wire::Writer().text(ToUtf8(first)).text(ToUtf8(last)).i32(flag).take(),
                  status);
}

// The status doubles as the result: 250 is passed on as record 250, while 0x40000000 and above
// becomes -1.
HRESULT CCommLib::CommitRanges(int32_t* lastRecord) {
    if (!lastRecord) return kE_POINTER;
    const Answer a = Remote(wire::kCommitRanges, {});
    // A line failure is a refusal: the driver gives up the read.
    *lastRecord = a.status >= 0x40000000 ? -1 : a.status;
    return a.hr;
}

HRESULT CCommLib::AddRange(const Bstr& from, const Bstr& to, int32_t sellReport, int32_t* status) {
    return Simple(wire::kAddRange, wire::Writer().text(ToUtf8(from)).text(ToUtf8(to)).i32(sellReport).take(), status);
}

namespace {

// Sets both outputs or clears both, so a reply cut off after the key never pairs a new key with an
// old record.
HRESULT KeyAndRecord(const std::vector<uint8_t>& rest, Bstr* key, Bstr* record) {
    std::string k, r;
    wire::Reader reader(rest);
    if (reader.text(k) && reader.text(r)) {
        *key = FromUtf8(k);
        *record = FromUtf8(r);
    } else {
        key->clear();
        record->clear();
    }
    return kS_OK;
}

}  // namespace

// No position is kept or sent on this side; this request and GetNextValue both go out with an
// empty payload.
HRESULT CCommLib::GetFirstValue(Bstr* key, Bstr* record, int32_t* status) {
    if (!key || !record || !status) return kE_POINTER;
    const Answer a = Remote(wire::kGetFirstValue, {});
    *status = a.status;
    KeyAndRecord(a.rest, key, record);
    return a.hr;
}

HRESULT CCommLib::GetNextValue(Bstr* key, Bstr* record, int32_t* status) {
    if (!key || !record || !status) return kE_POINTER;
    const Answer a = Remote(wire::kGetNextValue, {});
    *status = a.status;
    KeyAndRecord(a.rest, key, record);
    return a.hr;
}

HRESULT CCommLib::GetValue(const Bstr& key, Bstr* record, int32_t* status) {
    if (!record || !status) return kE_POINTER;
    const Answer a = Remote(wire::kGetValue, wire::Writer().text(ToUtf8(key)).take());
    std::string text;
    wire::Reader reader(a.rest);
    *status = a.status;
    *record = reader.text(text) ? FromUtf8(text) : Bstr();
    return a.hr;
}

HRESULT CCommLib::SetValue(const Bstr& key, const Bstr& tabSeparatedValues, int32_t* status) {
    return Simple(wire::kSetValue, wire::Writer().text(ToUtf8(key)).text(ToUtf8(tabSeparatedValues)).take(), status);
}

// Answered locally, so it works without a connection. An unknown code gives an empty text and
// result 1.
HRESULT CCommLib::GetErrorText(int32_t statusCode, Bstr* text, int32_t* result) {
    if (!text || !result) return kE_POINTER;
    const char16_t* own = StatusText(statusCode, language_);
    *text = own ? own : u"";
    *result = own ? 0 : 1;
    return kS_OK;
}

HRESULT CCommLib::ExecuteMakeReport(const Bstr& report, const Bstr& parameters, const Bstr& third,
                                    const Bstr& fourth, int32_t* status) {
    return Simple(wire::kExecuteMakeReport, wire::Writer()
                                                .text(ToUtf8(report))
                                                .text(ToUtf8(parameters))
                                                .text(ToUtf8(third))
                                                .text(ToUtf8(fourth))
                                                .take(),
                  status);
}

HRESULT CCommLib::GetGraphicLogo(const Bstr& table, const Bstr& fileName, int32_t* status) {
    if (!status) return kE_POINTER;
    const std::string file = ToUtf8(fileName);
    if (ResolveHostFile(file).empty()) {
        *status = kStatusBadValue;
        return kS_OK;
    }
    const Answer a = Remote(wire::kGetGraphicLogo, wire::Writer().text(ToUtf8(table)).take());
    *status = a.status;
    // Returning here leaves the host's file untouched when the register refuses or the line fails.
    if (Failed(a.hr) || a.status != kStatusOk) return a.hr;
    std::vector<uint8_t> bitmap;
    wire::Reader reader(a.rest);
    if (!reader.blob(bitmap)) *status = kStatusDamaged;
    else if (!WriteHostFile(file, bitmap)) *status = kStatusBadValue;
    return kS_OK;
}

HRESULT CCommLib::PutGraphicLogo(const Bstr& table, const Bstr& fileName, int32_t* status) {
    if (!status) return kE_POINTER;
    std::vector<uint8_t> bitmap;
    // The file is read before anything is sent. A refused name, an unreadable file and one larger
    // than wire::kMaxBlob all end in the same status, even when not connected.
    if (!ReadHostFile(ToUtf8(fileName), bitmap, wire::kMaxBlob)) {
        *status = kStatusBadValue;
        return kS_OK;
    }
    return Simple(wire::kPutGraphicLogo, wire::Writer().text(ToUtf8(table)).blob(bitmap).take(), status);
}

HRESULT CCommLib::OpenReceipt(const Bstr& mode, const Bstr& document, int32_t* status) {
    return Simple(wire::kOpenReceipt, wire::Writer().text(ToUtf8(mode)).text(ToUtf8(document)).take(), status);
}

// The parameters travel as one text with their tabs in place; nothing is split or checked here.
HRESULT CCommLib::SendCommand(const Bstr& code, const Bstr& tabSeparatedParameters, int32_t* status) {
    return Simple(wire::kSendCommand, wire::Writer().text(ToUtf8(code)).text(ToUtf8(tabSeparatedParameters)).take(),
                  status);
}

}  // namespace kelvox
