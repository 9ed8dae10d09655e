// Updates and partial sends of table records: one entry of a department, tax, unit or cashier
// table, or one programmable key, changes and every other entry goes back to the register as it
// had it.
#include <cstring>
#include <string>

#include "table_fixture.h"

namespace {

using namespace serialtest;

// Group 9: 30 departments with names of 20; the register's gap between jobs is short.
const ModelRow kGroup9 = {"group 9", "1051", "0", "18", 22};
// Group 14: 20 programmable keys, the empty key is code 0.
const ModelRow kGroup14 = {"group 14", "1051", "0", "25", 27};

// A department entry is 58 bytes when read and 26 when written. The name fills bytes 0 to 19, so
// kDptName is its width and also the offset of the first byte after it; bytes 26 to 57 belong to
// the read form only.
constexpr int kDptName = 20, kDptWrite = 26, kDptRead = 58, kDepartments = 30;

class Updates : public TableTest {
protected:
    // A department table of the register: department d named "Dept d" with its own flags and
    // price, and counters after the written part.
    std::vector<uint8_t> Departments() {
        // Zero-filled, so short names come out padded to 20 bytes.
        std::vector<uint8_t> image(kDepartments * kDptRead, 0);
        for (int d = 0; d < kDepartments; ++d) {
            uint8_t* entry = image.data() + d * kDptRead;
            const std::string name = "Dept " + std::to_string(d + 1);
            std::memcpy(entry, name.data(), name.size());
            // The low digit runs from 1 to 7 and starts again: department 7 has 0x17, department 8
            // has 0x11.
            entry[kDptName] = static_cast<uint8_t>(0x10 | (d % 7 + 1));     // sole, tax index
            entry[kDptName + 1] = static_cast<uint8_t>(d % 8);             // halo - 1
            entry[kDptName + 2] = static_cast<uint8_t>(d + 1);             // price
            // Offset 30 lies past the 26 written bytes, so this value must not turn up in a write;
            // if it does, entries were copied at their read size.
            entry[kDptName + 10] = 0x40;                                   // counters
        }
        return image;
    }
    // Cuts each entry of a read image to its first writeSize bytes and joins them as hexadecimal,
    // which is what a whole-table write must carry. For 30 departments that is 30 * 26 = 780
    // bytes, or 1560 digits. No length is checked, so the image must reach the end of the last
    // entry's written part.
    static std::string WritePart(const std::vector<uint8_t>& image, int entries, int readSize, int writeSize) {
        std::string hex;
        for (int e = 0; e < entries; ++e)
            hex += Hex(std::vector<uint8_t>(image.begin() + e * readSize, image.begin() + e * readSize + writeSize));
        return hex;
    }
};

TEST_F(Updates, OneDepartmentChangesTheOthersStayAsTheRegisterHasThem) {
    Open(kGroup9);
    const auto before = Departments();
    // The image goes in before the update, because the update reads the table first and builds its
    // write from the answer.
    OnRegister([&](emu::TableStore& t) {
        t.SetImage(4, before);
        return 0;
    });
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    Record("DPT_id;Price", {"3", "2.00"});
    ASSERT_EQ(ECR_Update(), 1) << ErrorText();
    EXPECT_EQ(Head(0), "DPT_ID") << "the host's heads come back";
    EXPECT_EQ(ECR_HeadCount(), 2);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    // Job 132 reads the table and job 4 writes it back: the read code is the write code plus 128.
    EXPECT_EQ(jobs[0].code, 4 + 128);
    EXPECT_EQ(jobs[1].code, 4);
    std::vector<uint8_t> expected = before;
    // Department 3 is entry 2, so its price byte is at 2 * 58 + 22 = 138. It goes from 3 to 200,
    // the price in hundredths, which still fits one byte.
    expected[2 * kDptRead + kDptName + 2] = 200;   // 2.00
    EXPECT_EQ(Hex(jobs[1].data), WritePart(expected, kDepartments, kDptRead, kDptWrite));

    // An index the table does not have reaches nothing.
    Record("DPT_id;Price", {"31", "1"});
    EXPECT_EQ(ECR_Update(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 221);
    EXPECT_NE(ErrorText().find("DPT_id = '31'"), std::string::npos) << ErrorText();
    // Still the two jobs of the first update: index 31 is turned down before even a read goes out.
    EXPECT_EQ(Jobs().size(), 2u);
}

TEST_F(Updates, OneTaxKeepsTheOthersAndAnInvoiceSlotKeepsItsRate) {
    Open(kGroup9);
    std::vector<uint8_t> taxes(7 * 68, 0);
    // Fills one 68-byte slot: the name in the first 10 bytes, then the rate with its low byte
    // first. The 0x55 sits just after the 12 bytes that a write carries, so it must not come back.
    const auto put = [&](int slot, const char* name, uint16_t rate) {
        std::memcpy(taxes.data() + slot * 68, name, std::strlen(name));
        taxes[slot * 68 + 10] = static_cast<uint8_t>(rate & 0xFF);
        taxes[slot * 68 + 11] = static_cast<uint8_t>(rate >> 8);
        taxes[slot * 68 + 12] = 0x55;   // counters
    };
    put(0, "DPH A", 2000);
    // The update below gives this slot a new name and no rate, so FFFF has to be taken from the
    // register's own table.
    put(1, "Fakt", 0xFFFF);
    put(2, "DPH C", 1000);
    OnRegister([&](emu::TableStore& t) {
        t.SetImage(5, taxes);
        return 0;
    });
    ASSERT_EQ(ECR_Action("TAX", 0), 1) << ErrorText();
    Record("TAX_id;Name", {"2", "Faktura"});
    ASSERT_EQ(ECR_Update(), 1) << ErrorText();
    const auto writes = JobsWithCode(5);
    ASSERT_EQ(writes.size(), 1u);
    // Seven slots of 12 bytes. 2000 is 0x07D0 and goes out as D007, 1000 is 0x03E8 and goes out as
    // E803; the last four slots were blank and stay so, 24 digits each.
    EXPECT_EQ(Hex(writes[0].data), TextHex("DPH A", 10) + "D007" + TextHex("Faktura", 10) + "FFFF" +
                                       TextHex("DPH C", 10) + "E803" + std::string(4 * 24, '0'));
    // The image has seven slots, yet number 7 is refused, and with 395 instead of the 221 that a
    // department index beyond its table gives.
    Record("TAX_id;Name", {"7", "X"});
    EXPECT_EQ(ECR_Update(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 395);
}

TEST_F(Updates, OneUnitKeepsTheOthers) {
    Open(kGroup9);
    OnRegister([](emu::TableStore& t) {
        // Eight names of 3 bytes: five given, and 18 zero digits for the other three. The name
        // "bal" fills its place with no zero after it.
        t.SetImage(16, Bytes(TextHex("ks", 3) + TextHex("kg", 3) + TextHex("l", 3) + TextHex("m", 3) +
                             TextHex("bal", 3) + std::string(18, '0')));
        return 0;
    });
    ASSERT_EQ(ECR_Action("UNITS", 2), 1) << ErrorText();
    Record("Unit_id;Name", {"4", "cm"});
    ASSERT_EQ(ECR_Update(), 1) << ErrorText();
    const auto writes = JobsWithCode(16);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Hex(writes[0].data), TextHex("ks", 3) + TextHex("kg", 3) + TextHex("l", 3) + TextHex("cm", 3) +
                                       TextHex("bal", 3) + std::string(18, '0'));
}

TEST_F(Updates, ACashierIsFoundByNameAndTheOthersStay) {
    Open(kGroup9);
    std::vector<uint8_t> cashiers(6 * 34, 0);
    const char* names[] = {"Anna", "Peter", "Jana"};
    for (int c = 0; c < 3; ++c) std::memcpy(cashiers.data() + c * 34, names[c], std::strlen(names[c]));
    OnRegister([&](emu::TableStore& t) {
        // This table is kept under 11 while its write is job 2, unlike the department table, where
        // 4 serves for both.
        t.SetImage(11, cashiers);
        return 0;
    });
    ASSERT_EQ(ECR_Action("CASHIER", 0), 1) << ErrorText();
    Record("Name", {"Peter"});
    ASSERT_EQ(ECR_Update(), 1) << ErrorText();
    const auto writes = JobsWithCode(2);
    ASSERT_EQ(writes.size(), 1u);
    // Only the 10-byte names go out, six of them, the last three blank (60 digits). The update
    // gives nothing but the name it searches by, so the written names equal those read.
    EXPECT_EQ(Hex(writes[0].data), TextHex("Anna", 10) + TextHex("Peter", 10) + TextHex("Jana", 10) +
                                       std::string(60, '0'));
    Record("Name", {"Nobody"});
    EXPECT_EQ(ECR_Update(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 221);
    // The count stays at the one earlier write: an unknown name must not be added in one of the
    // three free places.
    EXPECT_EQ(JobsWithCode(2).size(), 1u);
}

// The programmable keys of the register: key k named "Key k" with its steps.
std::vector<uint8_t> Keyboard() {
    // Twenty keys of 26 bytes: a 10-byte name and 16 steps of one byte.
    std::vector<uint8_t> image(20 * 26, 0);
    for (int k = 0; k < 20; ++k) {
        const std::string name = "Key " + std::to_string(k + 1);
        std::memcpy(image.data() + k * 26, name.data(), name.size());
        image[k * 26 + 10] = 112;   // PLU
        image[k * 26 + 11] = 116;   // TOTAL
    }
    return image;
}

TEST_F(Updates, KeysTheHostDoesNotSendKeepTheirValues) {
    Open(kGroup14);
    const auto before = Keyboard();
    OnRegister([&](emu::TableStore& t) {
        t.SetImage(46, before);
        return 0;
    });
    ASSERT_EQ(ECR_Action("PROG_KEYS", 2), 1) << ErrorText();
    Record("Key_ID;Name;Scan1;Scan2", {"3", "Mlieko", "key5", "MODE"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    auto writes = JobsWithCode(46);
    ASSERT_EQ(writes.size(), 1u);
    std::vector<uint8_t> expected = before;
    // key5 is 0x35 and MODE is 0x4D; 28 zero digits blank the other 14 steps. These 26 bytes
    // replace key 3 at offset 52.
    const auto key3 = Bytes(TextHex("Mlieko", 10) + "354D" + std::string(28, '0'));
    std::copy(key3.begin(), key3.end(), expected.begin() + 2 * 26);
    EXPECT_EQ(Hex(writes[0].data), Hex(expected));
    EXPECT_EQ(JobsWithCode(46 + 128).size(), 1u) << "the register's keyboard was read first";

    // With CLEAR_BEFORE the keyboard starts blank: keys not sent have no name and empty steps.
    ASSERT_EQ(ECR_ConfigSet("CLEAR_BEFORE", "1"), 1);
    ASSERT_EQ(ECR_Action("PROG_KEYS", 2), 1) << ErrorText();
    Record("Key_ID;Name", {"1", "Chlieb"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    writes = JobsWithCode(46);
    // Jobs add up over both sends, so the second write is writes[1].
    ASSERT_EQ(writes.size(), 2u);
    // The name is padded to the full 26 bytes, which makes the 16 steps zero as well; 19 blank
    // keys of 52 digits follow.
    EXPECT_EQ(Hex(writes[1].data), TextHex("Chlieb", 26) + std::string(19 * 52, '0'));
}

TEST_F(Updates, AKeyUpdateKeepsTheStepsTheHostDoesNotGive) {
    Open(kGroup14);
    OnRegister([](emu::TableStore& t) {
        t.SetImage(46, Keyboard());
        return 0;
    });
    ASSERT_EQ(ECR_Action("PROG_KEYS", 2), 1) << ErrorText();
    Record("Key_ID;Scan2", {"5", "CASH"});
    EXPECT_EQ(ECR_Update(), 0) << "CASH is not a key";
    EXPECT_EQ(ErrorUtf8(), "226: Bola zadaná neplatná hodnota ( Scan2 = CASH )");
    Record("Key_ID;Scan2", {"5", "Check"});
    ASSERT_EQ(ECR_Update(), 1) << ErrorText();
    const auto writes = JobsWithCode(46);
    // One write after two updates: the refused one sent none.
    ASSERT_EQ(writes.size(), 1u);
    std::vector<uint8_t> expected = Keyboard();
    // Key 5 starts at 4 * 26 = 104, so Scan2 is at 104 + 11 = 115, by chance the same number as
    // the new step. The name and Scan1 (112) stay.
    expected[4 * 26 + 11] = 115;   // CHECK
    EXPECT_EQ(Hex(writes[0].data), Hex(expected));
}

TEST_F(Updates, KeysReadBackByNameAndRefusedWhereTheyAreNoKeys) {
    Open(kGroup14);
    std::vector<uint8_t> keyboard(20 * 26, 0);
    // Three steps are set: 0x35, 0x4D and 0xC8. The last has to read back as its number, "Code =
    // 200"; 26 zero digits fill the remaining 13 steps.
    const auto key1 = Bytes(TextHex("Mlieko", 10) + "354DC8" + std::string(26, '0'));
    std::copy(key1.begin(), key1.end(), keyboard.begin());
    OnRegister([&](emu::TableStore& t) {
        t.SetImage(46, keyboard);
        return 0;
    });
    ASSERT_EQ(ECR_Action("PROG_KEYS", 2), 1) << ErrorText();
    const auto keys = ReceiveAll();
    // Blank keys are returned as records too, so there are 20 although only the first has content.
    ASSERT_EQ(keys.size(), 20u) << ErrorText();
    EXPECT_EQ(keys[0].at("NAME"), "Mlieko");
    EXPECT_EQ(keys[0].at("SCAN1"), "Key5");
    EXPECT_EQ(keys[0].at("SCAN2"), "MODE");
    EXPECT_EQ(keys[0].at("SCAN3"), "Code = 200");
    EXPECT_EQ(keys[0].at("SCAN4"), "") << "the empty key of the group";
    EXPECT_EQ(keys[19].at("KEY_ID"), "20");

    ASSERT_EQ(ECR_Action("PROG_KEYS", 2), 1) << ErrorText();
    // Indexes end at 20. The action survives the refusal: the next record is sent without a new
    // ECR_Action.
    Record("Key_ID;Name", {"21", "X"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ErrorUtf8(), "221: Bol zadaný neplatný index ( 21 )");
    Record("Key_ID;Scan1", {"2", "FOO"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ErrorUtf8(), "226: Bola zadaná neplatná hodnota ( Scan1 = FOO )");
}

}  // namespace
