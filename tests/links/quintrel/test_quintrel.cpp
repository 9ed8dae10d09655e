// The session library through its C functions, against a register endpoint served on the other
// side of a real pseudo-terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "links/quintrel/device_endpoint.h"
#include "links/quintrel/quintrel.h"
#include "platform/clock.h"
#include "platform/pty.h"

using namespace quintrel;

namespace {

constexpr uint32_t kAddress = 7;

// A register that remembers what it was told and answers from fields the test sets.
class TestRegister : public SessionHandler {
public:
    // Handlers run on the server thread while the test thread looks at the results, hence the
    // lock. The spans are copied so the test can still compare them after the request is gone. The
    // parameters hide the fields of the same name, which makes this-> necessary.
    CallResult Login(uint32_t address, std::span<const uint8_t> protocol, std::span<const uint8_t> name) override {
        std::lock_guard lock(mutex);
        calls.push_back("Login");
        this->address = address;
        this->protocol.assign(protocol.begin(), protocol.end());
        this->name.assign(name.begin(), name.end());
        return Next();
    }
    CallResult Logout(uint32_t) override { return Note("Logout"); }
    // Only the letters are written, without a terminator. The string comparisons in the table test
    // therefore also show that the rest of both arrays arrives as zeros.
    CallResult OpenTable(uint32_t, uint16_t table, std::array<uint8_t, 20>& a, std::array<uint8_t, 10>& b) override {
        std::lock_guard lock(mutex);
        calls.push_back("OpenTable " + std::to_string(table));
        std::memcpy(a.data(), "PLU", 3);
        std::memcpy(b.data(), "12", 2);
        return Next();
    }
    CallResult CloseTable(uint32_t) override { return Note("CloseTable"); }
    CallResult ClearTable(uint32_t) override { return Note("ClearTable"); }
    CallResult RequestRange(uint32_t, const std::vector<Condition>& c) override {
        return Note("RequestRange " + std::to_string(c.size()));
    }
    // The count goes both ways: the number the host sent is noted first, then replaced by 3.
    // Swapping the two lines would record the answer instead of the request.
    CallResult StartTransfer(uint32_t, int32_t& count, std::array<uint32_t, 4>& block) override {
        std::lock_guard lock(mutex);
        calls.push_back("StartTransfer " + std::to_string(count));
        count = 3;
        block[3] = 40;
        return Next();
    }
    // The length of the last field goes into the note, which shows that the list was taken apart
    // correctly to its end. back() needs at least one field.
    CallResult SetWriteFields(uint32_t, const std::vector<FieldSpec>& f) override {
        std::lock_guard lock(mutex);
        calls.push_back("SetWriteFields " + std::to_string(f.size()) + " " + std::to_string(f.back().length));
        return Next();
    }
    CallResult SetReadFields(uint32_t, const std::vector<uint16_t>& f) override {
        return Note("SetReadFields " + std::to_string(f.size()));
    }
    CallResult DeleteRecord(uint32_t, const Item& key) override {
        return Note("DeleteRecord " + std::to_string(key.type) + "/" + std::to_string(key.value.size()));
    }
    CallResult PutRecord(uint32_t, std::span<const uint8_t> m) override {
        std::lock_guard lock(mutex);
        calls.push_back("PutRecord " + std::to_string(m.size()));
        return Next();
    }
    CallResult ReadRecords(uint32_t, bool first, int32_t& count, std::array<uint32_t, 4>&,
                           std::vector<uint8_t>& message) override {
        std::lock_guard lock(mutex);
        calls.push_back(first ? "ReadFirst" : "ReadNext");
        count = 2;
        message = records;
        return Next();
    }
    CallResult OpenJob(uint32_t, uint16_t job) override { return Note("OpenJob " + std::to_string(job)); }
    CallResult CloseJob(uint32_t) override { return Note("CloseJob"); }
    // A new request starts the poll count again, so each request goes through the same two
    // "running" answers.
    CallResult Request(uint32_t, uint16_t code, std::span<const uint8_t> items) override {
        std::lock_guard lock(mutex);
        calls.push_back("Request " + std::to_string(code));
        request.assign(items.begin(), items.end());
        polls = 0;
        return Next();
    }
    // The counter is raised before the comparison: polls 1 and 2 report running, poll 3 and later
    // ones ready.
    CallResult Poll(uint32_t, uint32_t& progress) override {
        std::lock_guard lock(mutex);
        calls.push_back("Poll");
        progress = ++polls < 3 ? kProgressRunning : kProgressReady;
        return Next();
    }
    // The count is worked out from the bytes the test has set, so the two always agree here;
    // RawLine is used for answers in which they do not.
    CallResult Fetch(uint32_t, int32_t& count, std::vector<uint8_t>& a) override {
        std::lock_guard lock(mutex);
        calls.push_back("Fetch");
        a = answer;
        count = CountItems(answer);
        return Next();
    }
    // A type-6 item with a four-byte value, 8 bytes in all; the two zeros belong to the value.
    CallResult ReadObject(uint32_t, uint16_t id, std::vector<uint8_t>& item) override {
        std::lock_guard lock(mutex);
        calls.push_back("ReadObject " + std::to_string(id));
        item = {6, 0, 4, 0, 'A', 'B', 0, 0};
        return Next();
    }
    CallResult WriteObject(uint32_t, uint16_t id, const Item& item) override {
        return Note("WriteObject " + std::to_string(id) + " " + std::to_string(item.type));
    }

    // Gives back a copy made under the lock, so a comparison does not run over a list the server
    // thread may be extending.
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::mutex mutex;
    std::vector<std::string> calls;
    uint32_t address = 0;
    std::vector<uint8_t> protocol, name, request, records, answer;
    int polls = 0;
    CallResult result;   // answered once by the next call, then back to good

private:
    // For calls that have nothing to store but their name. It takes the lock itself, so a handler
    // that already holds it must use Next directly.
    CallResult Note(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
        return Next();
    }
    // Must be called with the mutex held and does not lock it, as std::mutex cannot be taken twice
    // by one thread. The prepared result is used up here, so it affects one call and the following
    // one is good again.
    CallResult Next() {
        CallResult r = result;
        result = CallResult{};
        return r;
    }
};

// A register on the far end of COM8.
class Line {
public:
    // The order of the members matters. reg and pty_ are declared before endpoint_, so they exist
    // when OpenPty runs inside its initialiser. The thread starts last, in the body, when stop_
    // and everything else it touches through this has been built.
    Line() : endpoint_(OpenPty(), reg) {
        ::setenv("COM8_DEVICE", pty_.SlavePath().c_str(), 1);
        // The endpoint is served in short rounds so that stop_ is looked at between them and the
        // destructor does not wait long.
        server_ = std::thread([this] {
            while (!stop_) endpoint_.ServeOnce(5);
        });
    }
    // The library's line is state of the whole process, so it is closed here even if a test ended
    // early on an ASSERT; otherwise the next test would find it open. The join must come before
    // the members go, since the thread uses endpoint_ and pty_, and destroying a thread that is
    // still joinable ends the program.
    ~Line() {
        QuintrelClose();
        stop_ = true;
        server_.join();
    }
    LineFaults& faults() { return endpoint_.Faults(); }
    TestRegister reg;

private:
    // EXPECT is used because ASSERT leaves with a plain return, which a function with a result
    // does not allow.
    int OpenPty() {
        EXPECT_TRUE(pty_.Open());
        return pty_.MasterFd();
    }
    platform::PseudoTerminal pty_;
    SessionEndpoint endpoint_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

// A register that answers every request with a frame the test composes.
class RawLine {
public:
    // The given function runs on the server thread and supplies just the body. Number, operation
    // and flags are filled in correctly around it, so the library takes the frame as the answer to
    // its request and the body alone decides the outcome.
    explicit RawLine(std::function<std::vector<uint8_t>(const Frame&)> answer) : answer_(std::move(answer)) {
        EXPECT_TRUE(pty_.Open());
        ::setenv("COM8_DEVICE", pty_.SlavePath().c_str(), 1);
        server_ = std::thread([this] {
            // The decoder lives as long as the thread, so a request that arrives in several reads
            // is put together.
            Decoder decoder;
            while (!stop_) {
                // Waiting at most 5 ms keeps the loop looking at stop_. A time-out, a poll error
                // and a failed or empty read all lead back to that check and do not end the
                // thread.
                pollfd p{pty_.MasterFd(), POLLIN, 0};
                if (::poll(&p, 1, 5) <= 0) continue;
                uint8_t bytes[2048];
                ssize_t n = ::read(pty_.MasterFd(), bytes, sizeof bytes);
                if (n <= 0) continue;
                decoder.Feed({bytes, static_cast<size_t>(n)});
                while (auto f = decoder.Next()) {
                    Frame reply;
                    reply.flags = kFromDevice;
                    // The answer repeats the request's number and, one line on, its operation with
                    // the device bit added; these tie it to the request.
                    reply.seq = f->seq;
                    reply.op = static_cast<uint8_t>(f->op | kFromDevice);
                    reply.body = answer_(*f);
                    auto out = Encode(reply);
                    (void)!::write(pty_.MasterFd(), out.data(), out.size());
                }
            }
        });
    }
    // The thread calls answer_ and uses pty_, so it has to be joined before either is destroyed.
    ~RawLine() {
        QuintrelClose();
        stop_ = true;
        server_.join();
    }

private:
    platform::PseudoTerminal pty_;
    std::function<std::vector<uint8_t>(const Frame&)> answer_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

// The nine bytes these answers begin with: a status byte, the four-byte device code and the
// four-byte reply. What a call returns beyond them follows directly.
std::vector<uint8_t> Head(int32_t code = 0) {
    Writer w;
    w.u8(kSessionOk).i32(code).i32(kReplyAccepted);
    return w.take();
}

// A fixed field of 20 characters, filled up with zeros: "X" leaves 19 of them. A text of 20 or
// more fills the field completely and leaves no terminator, so the result must not be treated as a
// C string in general.
std::array<char, 20> Field(const char* text) {
    std::array<char, 20> f{};
    std::memcpy(f.data(), text, std::min<size_t>(20, std::strlen(text)));
    return f;
}

}  // namespace

TEST(Quintrel, LoginCarriesTheAddressAndBothWholeFields) {
    Line line;
    // Port 8 leads to the pseudo-terminal through COM8_DEVICE, which the constructor of Line sets,
    // so the line has to be built before the port is opened.
    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    // A name of exactly 20 characters has no terminator; the protocol field stays intact.
    auto protocol = Field("PROTO 4.00");
    auto name = Field("ABCDEFGHIJKLMNOPQRST");
    int32_t code = -1;
    ASSERT_EQ(QuintrelLogin(kAddress, protocol.data(), name.data(), &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(line.reg.address, kAddress);
    // Building the string with an explicit length keeps the zeros, so the padding is compared as
    // well as the text.
    EXPECT_EQ(std::string(line.reg.protocol.begin(), line.reg.protocol.end()), std::string(protocol.data(), 20));
    EXPECT_EQ(std::string(line.reg.name.begin(), line.reg.name.end()), "ABCDEFGHIJKLMNOPQRST");
}

TEST(Quintrel, TableCallsHandOutputsBackWithinTheirBuffers) {
    Line line;
    // Two records of a message: head (length 20, record length 7, 1 field), then the records.
    line.reg.records = {20, 0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 1, 0};
    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    // Starting from -1 shows that a successful call really writes the code, as 0 would look the
    // same either way.
    int32_t code = -1, reply = 0;
    char text20[20] = {}, text10[10] = {};
    ASSERT_EQ(QuintrelOpenTable(kAddress, 0, text20, text10, &reply, &code), 0);
    EXPECT_EQ(reply, kReplyAccepted);
    EXPECT_STREQ(text20, "PLU");
    EXPECT_STREQ(text10, "12");

    const uint16_t fields[] = {0, 5, 4, 2, 6, 20};
    // The same six words are read in two ways. For writing they are two groups of three, each
    // ending in a length: (0, 5, 4) and (2, 6, 20), noted as "2 20". For reading, the first three
    // words are three field numbers.
    EXPECT_EQ(QuintrelSetWriteFields(kAddress, &reply, 2, fields, &code), 0);
    EXPECT_EQ(QuintrelSetReadFields(kAddress, &reply, 3, fields, &code), 0);
    // The count is input and output: the register notes the 4 and the caller gets 3 back.
    int32_t count = 4;
    uint32_t block[4] = {1, 2, 3, 4};
    ASSERT_EQ(QuintrelStartTransfer(kAddress, &reply, &count, block, &code), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(block[3], 40u);

    // The filler 0xEE differs from zero, so bytes that were cleared can be told from bytes left
    // alone, and the 16 extra bytes lie beyond what a call may write.
    std::vector<uint8_t> message(QUINTREL_MESSAGE_SIZE + 16, 0xEE);
    count = 0;
    ASSERT_EQ(QuintrelReadFirst(kAddress, &reply, &count, block, message.data(), &code), 0);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(std::equal(line.reg.records.begin(), line.reg.records.end(), message.begin()));
    EXPECT_EQ(message[line.reg.records.size()], 0);            // the rest of the message is zeroed
    EXPECT_EQ(message[QUINTREL_MESSAGE_SIZE - 1], 0);
    EXPECT_EQ(message[QUINTREL_MESSAGE_SIZE], 0xEE);           // and nothing past it is touched

    std::vector<uint8_t> record(QUINTREL_MESSAGE_SIZE, 0);
    // There is no length argument. The library takes 18 from the first word of the message and
    // sends just that many bytes, which the register notes as "PutRecord 18".
    record[0] = 18;                                             // the message length word
    EXPECT_EQ(QuintrelPutRecord(kAddress, &reply, record.data(), &code), 0);
    std::vector<uint8_t> key(QUINTREL_MESSAGE_SIZE, 0);
    // The length byte at offset 2 makes the key two bytes long, value zero, noted as "4/2".
    key[0] = 4, key[2] = 2;                                     // a type-4 key item
    EXPECT_EQ(QuintrelDeleteRecord(kAddress, &reply, key.data(), &code), 0);
    EXPECT_EQ(QuintrelCloseTable(kAddress, &reply, &code), 0);

    const std::vector<std::string> expected = {"OpenTable 0",  "SetWriteFields 2 20", "SetReadFields 3",
                                               "StartTransfer 4", "ReadFirst", "PutRecord 18",
                                               "DeleteRecord 4/2", "CloseTable"};
    // Comparing the whole list also shows the order and that no call reached the register twice.
    EXPECT_EQ(line.reg.Calls(), expected);
}

TEST(Quintrel, RequestSendsOnlyItsItemsAndTheAnswerComesBackAfterPolls) {
    Line line;
    // Two items: type 4 with two bytes and type 5 with four, 6 + 8 = 14 bytes. The count of 2
    // expected below comes from them.
    line.reg.answer = {4, 0, 2, 0, 0, 0, 5, 0, 4, 0, 3, 0, 0, 0};
    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    int32_t code = -1, reply = 0;
    ASSERT_EQ(QuintrelOpenJob(kAddress, 30, &reply, &code), 0);
    // The caller passes a full message buffer and no byte length. The library has to find the end
    // of the items itself, here after 5 bytes, and the cleared rest must not be sent.
    std::vector<uint8_t> request(QUINTREL_MESSAGE_SIZE, 0);
    request[0] = 3, request[2] = 1, request[4] = 9;             // one type-3 item; the rest is cleared
    ASSERT_EQ(QuintrelRequest(kAddress, &reply, 1, request.data(), &code), 0);
    EXPECT_EQ(line.reg.request, (std::vector<uint8_t>{3, 0, 1, 0, 9}));
    uint32_t progress = 0;
    int polls = 0;
    do {
        // ASSERT rather than EXPECT: a failing poll leaves the test, where the loop might
        // otherwise wait for "ready" without end.
        ASSERT_EQ(QuintrelPoll(kAddress, &reply, &progress, &code), 0);
        ++polls;
    } while (progress != kProgressReady);
    EXPECT_EQ(polls, 3);
    std::vector<uint8_t> answer(QUINTREL_MESSAGE_SIZE, 0xEE);
    int32_t count = 0;
    ASSERT_EQ(QuintrelFetch(kAddress, &reply, &count, answer.data(), &code), 0);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(std::equal(line.reg.answer.begin(), line.reg.answer.end(), answer.begin()));
    EXPECT_EQ(answer[line.reg.answer.size()], 0);

    std::vector<uint8_t> object(QUINTREL_MESSAGE_SIZE, 0xEE);
    ASSERT_EQ(QuintrelReadObject(kAddress, 651, object.data(), &code), 0);
    EXPECT_EQ(object[0], 6);
    EXPECT_EQ(object[5], 'B');
    EXPECT_EQ(object[8], 0);
    // What was read goes back unchanged. The item carries its own length, so the zeroed rest of
    // the buffer does no harm and the register sees type 6 again.
    EXPECT_EQ(QuintrelWriteObject(kAddress, 651, object.data(), &code), 0);
    EXPECT_EQ(line.reg.Calls().back(), "WriteObject 651 6");
}

TEST(Quintrel, RegisterResultsComeBackAsDeviceCodeReplyAndNoSession) {
    Line line;
    ASSERT_EQ(QuintrelOpen(8, 19200), 0);
    int32_t code = -1, reply = 0;
    // A code from the register is not a failure of the call: the function returns 0 because an
    // answer came, and 12301 is delivered through the pointer.
    line.reg.result.deviceCode = 12301;
    auto f = Field("X");
    EXPECT_EQ(QuintrelLogin(kAddress, f.data(), f.data(), &code), 0);
    EXPECT_EQ(code, 12301);
    // The prepared result was used up by the log-in, so this call starts from a good one with just
    // the reply changed.
    line.reg.result.reply = 101;
    EXPECT_EQ(QuintrelCloseJob(kAddress, &reply, &code), 0);
    EXPECT_EQ(reply, 101);
    // A missing session does change the return value, yet the device code is still handed over
    // with it.
    line.reg.result.noSession = true;
    line.reg.result.deviceCode = 12300;
    EXPECT_EQ(QuintrelLogout(kAddress, &code), kStatusNoSession);
    EXPECT_EQ(code, 12300);
}

TEST(Quintrel, RefusesCallsItCannotMakeWithoutTouchingTheLine) {
    int32_t code = -1, reply = 0;
    // This call and the next one stand before Line is built, since its constructor is what gives
    // COM8 a device.
    EXPECT_EQ(QuintrelLogout(kAddress, &code), kStatusNotOpen);           // no line yet
    EXPECT_EQ(QuintrelOpen(8, 9600), kStatusPortFailed) << "COM8 has no device yet";
    Line line;
    // The port exists by now, so the status shows that the unknown speed is refused as an argument
    // and not as a port failure.
    EXPECT_EQ(QuintrelOpen(8, 12345), kStatusBadArguments);
    ASSERT_EQ(QuintrelOpen(8, 9600), 0);
    std::vector<uint8_t> buffer(QUINTREL_MESSAGE_SIZE, 0);
    EXPECT_EQ(QuintrelLogout(kAddress, nullptr), kStatusBadArguments);
    EXPECT_EQ(QuintrelPutRecord(kAddress, &reply, buffer.data(), &code), kStatusBadArguments);  // length 0
    // 0x05DD is 5 * 256 + 221 = 1501, one more than a message may have.
    buffer[0] = 0xDD, buffer[1] = 0x05;                                                           // 1501
    EXPECT_EQ(QuintrelPutRecord(kAddress, &reply, buffer.data(), &code), kStatusBadArguments);
    buffer.assign(QUINTREL_MESSAGE_SIZE, 0);
    EXPECT_EQ(QuintrelWriteObject(kAddress, 1, buffer.data(), &code), kStatusBadArguments) << "a cleared buffer";
    // Type 0 alone is no reason for refusal. With length 0 the buffer counts as cleared, with
    // length 8 it is an item whose value is zero.
    buffer[2] = 8;
    EXPECT_EQ(QuintrelWriteObject(kAddress, 1, buffer.data(), &code), kStatusOk) << "an eight-byte zero item";
    buffer[0] = 9;                                                                                 // no such type
    EXPECT_EQ(QuintrelWriteObject(kAddress, 1, buffer.data(), &code), kStatusBadArguments);
    EXPECT_EQ(QuintrelDeleteRecord(kAddress, &reply, buffer.data(), &code), kStatusBadArguments);
    // Read as a condition, the same bytes give field 9, operator 8 and an empty value of type 0,
    // which is refused too.
    EXPECT_EQ(QuintrelRequestRange(kAddress, &reply, 1, buffer.data(), &code), kStatusBadArguments);
    std::vector<uint16_t> fields(800, 0);
    // 800 field numbers take 1600 bytes, more than a message holds.
    EXPECT_EQ(QuintrelSetReadFields(kAddress, &reply, 800, fields.data(), &code), kStatusBadArguments);
    // Just the eight-byte zero item reached the register; the other calls were turned down before
    // anything was sent.
    EXPECT_EQ(line.reg.Calls(), (std::vector<std::string>{"WriteObject 1 0"}));
    EXPECT_EQ(QuintrelClose(), 0);
    EXPECT_EQ(QuintrelLogout(kAddress, &code), kStatusNotOpen);
}

TEST(Quintrel, LostAnswersAreResentAndTheRegisterActsOnce) {
    Line line;
    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    int32_t code = -1, reply = 0;
    std::vector<uint8_t> record(QUINTREL_MESSAGE_SIZE, 0);
    record[0] = 6;
    // The handler has already run when its answer is lost. The library sends the request again,
    // and the register must recognise it and repeat the answer without storing the record a second
    // time.
    line.faults().loseAnswers = 1;
    EXPECT_EQ(QuintrelPutRecord(kAddress, &reply, record.data(), &code), 0);
    // Two damaged answers leave the third and last try to succeed.
    line.faults().damageAnswers = 2;
    EXPECT_EQ(QuintrelPutRecord(kAddress, &reply, record.data(), &code), 0);
    // One entry for each call made by the test, although five requests went over the line.
    EXPECT_EQ(line.reg.Calls(), (std::vector<std::string>{"PutRecord 6", "PutRecord 6"}));
}

TEST(Quintrel, SilenceAndDamageEndWithinTheTimeLimit) {
    Line line;
    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    int32_t code = -1;
    line.faults().silent = true;
    platform::Millis start = platform::TickMs();
    EXPECT_EQ(QuintrelLogout(kAddress, &code), kStatusNoAnswer);
    platform::Millis took = platform::TickMs() - start;
    // The upper limit holds for all tries together, so a dead line does not block the caller for
    // long.
    EXPECT_LT(took, 5000);
    EXPECT_GE(took, 1000);   // three tries, each waiting at least half a second
    line.faults().silent = false;
    // Damage on all three tries uses up the call and is reported differently from silence. The
    // counter is then spent, so the next log-out succeeds on the same open line.
    line.faults().damageAnswers = 3;
    EXPECT_EQ(QuintrelLogout(kAddress, &code), kStatusDamaged);
    EXPECT_EQ(QuintrelLogout(kAddress, &code), 0);
}

TEST(Quintrel, AnswersThatDoNotFitTheirCallAreRefused) {
    RawLine line([](const Frame& request) {
        // Each body starts with a good head, so a refusal can only come from what follows it.
        std::vector<uint8_t> body = Head();
        Writer w;
        switch (request.op) {
            case kOpFetch: w.i32(3).u16(4).bytes(std::vector<uint8_t>{3, 0, 0, 0}); break;   // says 3 items, holds 1
            case kOpReadObject: w.u16(1501).bytes(std::vector<uint8_t>(1501, 7)); break;  // longer than a message
            case kOpPoll: break;                                                            // no progress word
            default: break;
        }
        auto out = w.take();
        body.insert(body.end(), out.begin(), out.end());
        return body;
    });
    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    int32_t code = -1, reply = 0, count = -1;
    std::vector<uint8_t> buffer(QUINTREL_MESSAGE_SIZE + 8, 0xEE);
    EXPECT_EQ(QuintrelFetch(kAddress, &reply, &count, buffer.data(), &code), kStatusBadAnswer);
    // The count still has its old value: an answer that is refused must not fill the caller's
    // outputs halfway.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(QuintrelReadObject(kAddress, 5, buffer.data(), &code), kStatusBadAnswer);
    // The 1501 bytes announced would run one past the message, onto this very byte.
    EXPECT_EQ(buffer[QUINTREL_MESSAGE_SIZE], 0xEE);
    uint32_t progress = 0;
    // The body ends after the nine bytes of the head, so there is no progress word to read.
    EXPECT_EQ(QuintrelPoll(kAddress, &reply, &progress, &code), kStatusBadAnswer);
}

// A register that acts longer on a request than the answer time-out is waited for while it
// says it works: the record reaches it once and the call succeeds.
TEST(Quintrel, ARegisterThatSaysItWorksIsWaitedForPastTheAnswerTimeout) {
    Line line;
    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    int32_t code = -1, reply = 0;
    std::vector<uint8_t> record(QUINTREL_MESSAGE_SIZE, 0);
    record[0] = 6;
    // Limits the disturbance to this operation, so the open and other requests are answered
    // normally.
    line.faults().onlyOp = kOpPutRecord;
    line.faults().delayMs = 2500;
    EXPECT_EQ(QuintrelPutRecord(kAddress, &reply, record.data(), &code), kStatusOk);
    EXPECT_EQ(code, 0);
    // A single entry shows that the long wait did not lead to a second execution.
    EXPECT_EQ(line.reg.Calls(), (std::vector<std::string>{"PutRecord 6"}));
    // An answer lost at every sending: the register acted once, the call says "no answer".
    line.faults().delayMs = 0;
    // Three losses match the number of tries, so no answer gets through although the register did
    // its work.
    line.faults().loseAnswers = 3;
    EXPECT_EQ(QuintrelPutRecord(kAddress, &reply, record.data(), &code), kStatusNoAnswer);
    // One entry from the delayed call and one from this one; its three sendings were carried out
    // once.
    EXPECT_EQ(line.reg.Calls().size(), 2u);
}

// Each host process numbers its requests from the start. The log-in of a new process must not
// be taken for a resending of the last request of an earlier one, even when that request had
// the same number: here an earlier process's only request was a log-in the register refused.
TEST(Quintrel, TheLogInOfAnotherProcessIsNeverAnsweredFromMemory) {
    Line line;
    // Set before the fork, but used in this process: the server thread that runs the handler
    // exists here alone, and the child reaches it over the pseudo-terminal.
    line.reg.result.deviceCode = 12323;   // unknown protocol text, answered to the first log-in
    // The child gets its own copy of the library's state, so the requests it numbers do not move
    // the numbering in the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t code = -1;
        auto field = Field("UNKNOWN");
        const bool refused = QuintrelOpen(8, 38400) == 0 &&
                             QuintrelLogin(kAddress, field.data(), field.data(), &code) == 0 && code == 12323;
        QuintrelClose();
        // _exit skips the destructors. In the child, ~Line would try to join a thread that fork
        // did not copy, and the test framework would carry on as a second process.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    // The child has to be finished before the parent opens the port. Otherwise both would use the
    // line at once and the order of the two log-ins would be open.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the earlier process was refused";

    ASSERT_EQ(QuintrelOpen(8, 38400), 0);
    auto protocol = Field("PROTO 4.00");
    int32_t code = -1;
    // An answer from memory would bring back 12323. The prepared result was used up by the child's
    // log-in, so code 0 together with the second "Login" entry shows that the register really
    // handled this one.
    ASSERT_EQ(QuintrelLogin(kAddress, protocol.data(), protocol.data(), &code), kStatusOk);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(line.reg.Calls(), (std::vector<std::string>{"Login", "Login"}));
}
