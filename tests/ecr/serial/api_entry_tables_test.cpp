// Departments, taxes, units and cashiers through the exports against the emulated register,
// one model of every model group: the table record the register receives is checked byte for
// byte, and the tables are read back with the counters the register keeps.
#include <cstring>
#include <string>

#include "table_fixture.h"

namespace {

using namespace serialtest;

// One model with the table dimensions expected of it. The sizes of the expected writes and reads
// are computed from these numbers, so a wrong one shows up as a byte difference.
struct EntryCase {
    ModelRow model;
    int departments;
    // In bytes. A written department is this plus 6: with 14 it takes 20 bytes, and eight
    // departments take 160.
    int dptName;        // name width of a department
    // Includes the last slot, which the register keeps for itself and a record may not set.
    int taxSlots;
    int cashiers;
    // In bytes, and larger than the 10 bytes of name that a write carries for each cashier.
    int cashierSize;    // one cashier read with its counters
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EntryCase. Failures then show the model's label instead of raw bytes.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.model.what; }

const EntryCase kCases[] = {
    {{"group 1", "1051", "0", "2", 2}, 8, 14, 7, 6, 34},
    {{"group 3", "1051", "0", "9", 9}, 8, 14, 7, 6, 34},
    {{"group 4", "1051", "0", "1", 1}, 8, 14, 7, 6, 34},
    {{"group 5", "1051", "0", "6", 6}, 8, 14, 7, 6, 34},
    {{"group 6 Czech fiscal", "1029", "1", "15", 24}, 8, 14, 6, 6, 242},
    {{"group 7", "1051", "0", "10", 10}, 30, 14, 7, 6, 34},
    {{"group 8", "1051", "0", "20", 20}, 30, 14, 7, 6, 242},
    {{"group 8 without barcode", "1051", "0", "28", 64}, 30, 22, 7, 6, 146},
    {{"group 9", "1051", "0", "18", 22}, 30, 20, 7, 6, 34},
    {{"group 10", "1051", "0", "17", 29}, 30, 20, 7, 6, 242},
    {{"group 11", "1051", "0", "30", 65}, 30, 20, 7, 6, 218},
    {{"group 12", "1051", "0", "29", 66}, 30, 20, 7, 6, 314},
    {{"group 13", "1051", "0", "24", 26}, 10, 18, 7, 6, 218},
    {{"group 14", "1051", "0", "25", 27}, 30, 18, 7, 6, 218},
    {{"group 15", "1051", "0", "26", 28}, 30, 24, 7, 6, 314},
    {{"group 4 fiscal", "1051", "1", "1", 75}, 8, 14, 4, 6, 34},
    {{"group 12 fiscal", "1051", "1", "29", 72}, 30, 24, 4, 8, 338},
};

// True only for fiscal models outside language 1029. The Czech fiscal case counts as non-fiscal
// here because it is expected to use the ordinary department bytes and to return Halo.
bool Fiscal(const EntryCase& c) { return std::string(c.model.fiscal) == "1" && std::string(c.model.language) != "1029"; }

// Stores a counter in the host's byte order, growing the image with zeros when it ends too early.
// The copy goes through memcpy because the offset need not be aligned for a double.
void PutDouble(std::vector<uint8_t>& bytes, size_t at, double value) {
    if (bytes.size() < at + 8) bytes.resize(at + 8, 0);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

std::string V(const TableTest::Values& record, std::string head) {
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto found = record.find(head);
    return found == record.end() ? "<none>" : found->second;
}

class EntryTables : public TableTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTables, WrittenAsTheModelsTableAndReadBackWithTheCounters) {
    const EntryCase& c = GetParam();
    const bool fiscal = Fiscal(c);
    Open(c.model);

    // ---- departments: the second one sent, a department past the last refused ----
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    Record("DPT_id;Name;TAX_id;Sole;Sale;Neg;Halo;Price", {"2", "Pecivo", "0", "1", "2", "0", "5", "0.50"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // One past the last department, 9 on a model with 8. The refusal must not spoil the exchange:
    // the close below still succeeds and sends the department accepted before it.
    const std::string beyond = std::to_string(c.departments + 1);
    Record("DPT_id;Name", {beyond.c_str(), "X"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 221);
    EXPECT_NE(ErrorText().find("DPT_id = '" + beyond + "'"), std::string::npos) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    const int dptWrite = c.dptName + 6;
    std::vector<uint8_t> departments(static_cast<size_t>(c.departments * dptWrite), 0);
    // Name, two bytes that differ on fiscal models, then the price as a little-endian 32-bit count
    // of hundredths: 0.50 is 50, or 32 00 00 00.
    const std::string entry = TextHex("Pecivo", static_cast<size_t>(c.dptName)) + (fiscal ? "5400" : "5704") + "32000000";
    const auto entryBytes = Bytes(entry);
    // Department 2 is the second entry, so it starts one entry length into the table. All the
    // others are expected as zeros.
    std::copy(entryBytes.begin(), entryBytes.end(), departments.begin() + dptWrite);
    // The jobs are looked up after the close, and the whole table must have gone out as a single
    // job.
    auto writes = JobsWithCode(4);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Hex(writes[0].data), Hex(departments)) << c.model.what;

    // ---- taxes: a rate and an invoice slot; the no-tax slot is the register's ----
    ASSERT_EQ(ECR_Action("TAX", 0), 1) << ErrorText();
    Record("TAX_id;Name;TValue", {"1", "DPH A", "20"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("TAX_id;Name;TValue", {"2", "Faktura", "INVOICE"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const std::string last = std::to_string(c.taxSlots);
    Record("TAX_id;Name;TValue", {last.c_str(), "X", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 395) << "the last slot is the register's own";
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    std::vector<uint8_t> taxes(static_cast<size_t>(c.taxSlots * 12), 0);
    // A slot is a 10-byte name and a 2-byte little-endian rate in hundredths: 20 becomes 2000,
    // 0x07D0, sent as D0 07. An invoice slot carries FFFF in place of a rate.
    const auto slots = Bytes(TextHex("DPH A", 10) + "D007" + TextHex("Faktura", 10) + "FFFF");
    std::copy(slots.begin(), slots.end(), taxes.begin());
    writes = JobsWithCode(5);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Hex(writes[0].data), Hex(taxes)) << c.model.what;
    // A rate type the mode does not know ends the exchange: nothing is sent at its close.
    ASSERT_EQ(ECR_Action("TAX", 0), 1) << ErrorText();
    Record("TAX_id;Name;TValue;Type", {"3", "X", "1", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 371) << ErrorText();
    EXPECT_NE(ErrorText().find("( Type = 1 )"), std::string::npos) << ErrorText();
    EXPECT_EQ(ECR_Close(), 0);
    // Still the one job of the earlier tax exchange; a table sent by the failed one would make it
    // two.
    EXPECT_EQ(JobsWithCode(5).size(), 1u);

    // ---- units ----
    ASSERT_EQ(ECR_Action("UNITS", 2), 1) << ErrorText();
    Record("Unit_id;Name", {"3", "kg"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    writes = JobsWithCode(16);
    ASSERT_EQ(writes.size(), 1u);
    // Eight units of 3 bytes each. Unit 3 follows two empty ones, which are 6 bytes or 12 hex
    // digits, and five empty ones, or 30 digits, come after it.
    EXPECT_EQ(Hex(writes[0].data), std::string(12, '0') + TextHex("kg", 3) + std::string(30, '0'));

    // ---- cashiers: names in the order sent ----
    ASSERT_EQ(ECR_Action("CASHIER", 0), 1) << ErrorText();
    for (const char* name : {"Anna", "Peter"}) {
        Record("Name", {name});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    }
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    writes = JobsWithCode(2);
    ASSERT_EQ(writes.size(), 1u);
    // The job covers every cashier slot although only two names were sent; the unused slots go out
    // as zeros.
    EXPECT_EQ(writes[0].count, static_cast<uint32_t>(c.cashiers));
    EXPECT_EQ(Hex(writes[0].data), TextHex("Anna", 10) + TextHex("Peter", 10) + std::string((c.cashiers - 2) * 20, '0'));

    // The register has counted since.
    OnRegister([&](emu::TableStore& t) {
        // Image gives a copy here, so a change reaches the register only through SetImage.
        auto dpt = t.Image(4);
        // A stored department is its written part plus 32 bytes, dptName + 38 in all. With a name
        // of 14 the second entry starts at 52 and its first counter at 72. The value 3000 is read
        // back as 3.000, and the 150 stored 8 bytes later as 1.50.
        PutDouble(dpt, static_cast<size_t>((c.dptName + 38) + c.dptName + 6), 3000);
        PutDouble(dpt, static_cast<size_t>((c.dptName + 38) + c.dptName + 14), 150);
        t.SetImage(4, dpt);
        auto tax = t.Image(5);
        // Directly behind the 12 written bytes of the first tax slot; 2400 is read back as an
        // amount of 24.00.
        PutDouble(tax, 12, 2400);
        t.SetImage(5, tax);
        auto cashiers = t.Image(11);
        // The byte right after the 10-byte name. Names are written with code 2, but names and
        // counters are read back together from table 11.
        cashiers[10] = 4;   // day receipts of the first cashier
        t.SetImage(11, cashiers);
        return 0;
    });

    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    auto records = ReceiveAll();
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(records.size(), static_cast<size_t>(c.departments));
    const auto& dpt = records[1];
    // The first element spells out std::pair because the list's type is deduced from it; the bare
    // braces after it then convert to that type.
    for (const auto& [head, value] : {std::pair{"DPT_id", "2"}, {"Name", "Pecivo"}, {"TAX_id", "0"}, {"Sole", "1"},
                                      {"Sale", "2"}, {"Neg", "0"}, {"Price", "0.50"}, {"DNumber", "3.000"},
                                      {"DAmount", "1.50"}})
        EXPECT_EQ(V(dpt, head), value) << c.model.what << ": " << head;
    if (!fiscal) {
        EXPECT_EQ(V(dpt, "Halo"), "5");
    }

    ASSERT_EQ(ECR_Action("TAX", 0), 1) << ErrorText();
    ECR_HeadAdd("Type");   // not among the default heads
    records = ReceiveAll();
    ASSERT_EQ(records.size(), static_cast<size_t>(c.taxSlots));
    EXPECT_EQ(V(records[0], "TValue"), "20.00");
    EXPECT_EQ(V(records[0], "Type"), "0");
    EXPECT_EQ(V(records[0], "DAmount"), "24.00");
    EXPECT_EQ(V(records[1], "TValue"), "") << "an invoice slot has no rate";
    EXPECT_EQ(V(records[1], "Type"), "2");
    EXPECT_EQ(V(records.back(), "Type"), "1") << "the register's no-tax slot";

    ASSERT_EQ(ECR_Action("UNITS", 2), 1) << ErrorText();
    records = ReceiveAll();
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(V(records[2], "Name"), "kg");
    EXPECT_EQ(V(records[2], "Unit_id"), "3");

    ASSERT_EQ(ECR_Action("CASHIER", 0), 1) << ErrorText();
    records = ReceiveAll();
    ASSERT_EQ(records.size(), static_cast<size_t>(c.cashiers));
    EXPECT_EQ(V(records[0], "Name"), "Anna");
    EXPECT_EQ(V(records[0], "DNumber"), "4");
    EXPECT_EQ(V(records[1], "Name"), "Peter");
    // A read job carries the table's code plus 128. All cashiers must come in one job, for example
    // 6 entries of 34 bytes, 204 in all.
    const auto reads = JobsWithCode(11 + 128);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].bytes, static_cast<uint32_t>(c.cashiers * c.cashierSize)) << c.model.what;
}

INSTANTIATE_TEST_SUITE_P(EveryGroup, EntryTables, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so labels must still differ once
                             // blanks are dropped: "group 4 fiscal" becomes "group4fiscal".
                             std::string name;
                             for (const char* p = info.param.model.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name.push_back(*p);
                             return name;
                         });

}  // namespace
