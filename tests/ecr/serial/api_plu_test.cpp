// PLU records through the exports against the emulated register: one model of every model
// group (and the two fiscal layouts) writes the same goods record and reads it back; the
// register's bytes are checked exactly.
#include <string>

#include "table_fixture.h"

namespace {

using namespace serialtest;

constexpr const char* kHeads =
    "PLU_id;Barcode;Name;Desc;Sole;Print_Stock;Neg;Frac;Pack;Unit_id;DPT_id;Sale;Halo;TAX_id;LPLU1;Price;Stock";

struct PluCase {
    ModelRow model;
    const char* barcode;   // the barcode bytes as written ("00": the model keeps none)
    int nameWidth;
    const char* lplu;      // LPLU1 sent
    const char* tail;      // the bytes after the name: bit fields, price (and stock)
    const char* lpluBack;  // LPLU1 read back ("" where the layout has none)
    bool stock;            // the model keeps a stock
    uint8_t writeCode;
};

constexpr const char* kBcd13 = "00000000000123";
constexpr const char* kBcd18 = "000000000000000123";
constexpr const char* kPrice = "7D000000";   // 1.25 with 2 decimals
constexpr const char* kStock = "04290000";   // 10.5 with 3 decimals

// Host record: Desc 0, Sole 1, Print_Stock 0, Neg 1, Frac 0, Pack 1, Unit 2, DPT 3, Sale 1,
// Halo 3, TAX 0 (the no-tax index), price 1.25, stock 10.5.
const PluCase kCases[] = {
    {{"layout A, group 1", "1051", "0", "2", 2}, kBcd13, 14, "1005", "2A4A57", "1005", false, 10},
    {{"layout A, group 4", "1051", "0", "1", 1}, kBcd13, 14, "1005", "2A4A57", "1005", true, 30},
    {{"layout A, group 5", "1051", "0", "6", 6}, kBcd13, 14, "1005", "2A4A57", "1005", true, 30},
    {{"layout A, group 6", "1029", "1", "15", 24}, kBcd18, 14, "1005", "2A4A57", "1005", true, 30},
    {{"layout D, group 3", "1051", "0", "9", 9}, kBcd13, 20, "8123", "2A4A07C01E", "8123", true, 30},
    {{"layout B, group 7", "1051", "0", "10", 10}, kBcd13, 14, "1005", "2A02570900", "1005", true, 30},
    {{"layout B, group 8", "1051", "0", "20", 20}, kBcd18, 14, "1005", "2A02570900", "1005", true, 30},
    {{"layout B, group 8 without barcode", "1051", "0", "28", 64}, "00", 22, "1005", "2A02070900", "0", true, 30},
    {{"layout B, group 9", "1051", "0", "18", 22}, kBcd18, 20, "1005", "2A02570900", "1005", true, 30},
    {{"layout B, group 10", "1051", "0", "17", 29}, kBcd18, 20, "1005", "2A02570900", "1005", true, 30},
    {{"layout B, group 11", "1051", "0", "30", 65}, kBcd18, 20, "1005", "2A02570900", "1005", true, 30},
    {{"layout B, group 12", "1051", "0", "29", 66}, kBcd18, 20, "1005", "2A02570900", "1005", true, 30},
    {{"layout B, group 13", "1051", "0", "24", 26}, kBcd18, 18, "1005", "2A02570900", "1005", false, 29},
    {{"layout B, group 14", "1051", "0", "25", 27}, kBcd18, 18, "1005", "2A02570900", "1005", true, 30},
    {{"layout B, group 15", "1051", "0", "26", 28}, kBcd18, 24, "1005", "2A02570900", "1005", true, 30},
    {{"layout B fiscal, group 4", "1051", "1", "1", 75}, kBcd13, 14, "1005", "021A2AED03", "1005", true, 30},
    {{"layout F, group 1 fiscal", "1051", "1", "3", 74}, "00", 14, "1005", "02122A", "", false, 29},
};

void PrintTo(const PluCase& c, std::ostream* out) { *out << c.model.what; }

class PluRecords : public TableTest, public ::testing::WithParamInterface<PluCase> {};

TEST_P(PluRecords, WriteAndReadBackInTheModelsOwnLayout) {
    const PluCase& c = GetParam();
    Open(c.model);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record(kHeads, {"5", "0000123", "Chlieb", "0", "1", "0", "1", "0", "1", "2", "3", "1", "3", "0", c.lplu, "1.25",
                    "10.5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();

    const std::string expected = std::string("0500") + c.barcode + TextHex("Chlieb", static_cast<size_t>(c.nameWidth)) +
                                 c.tail + kPrice + (c.stock ? kStock : "");
    const auto writes = JobsWithCode(c.writeCode);
    ASSERT_EQ(writes.size(), 1u) << c.model.what;
    EXPECT_EQ(writes[0].count, 1u);
    EXPECT_EQ(Hex(writes[0].data), expected) << c.model.what;
    EXPECT_EQ(OnRegister([](emu::TableStore& t) { return Hex(t.Plu(5)->record); }), expected) << c.model.what;

    // The register has sold some of it since.
    OnRegister([](emu::TableStore& t) {
        t.SetPluCounters(5, 1250, 2000);
        return 0;
    });
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    ECR_IndexFieldSet("5", "5");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    const bool barcode = std::string(c.barcode) != "00";
    const std::pair<const char*, std::string> values[] = {
        {"PLU_id", "5"}, {"Name", "Chlieb"}, {"Desc", "0"}, {"Sole", "1"}, {"Unit_id", "2"},
        {"DPT_id", "3"}, {"Sale", "1"}, {"TAX_id", "0"}, {"Price", "1.25"}, {"Amount", "12.50"}, {"Number", "2.000"},
    };
    for (const auto& [head, value] : values) EXPECT_EQ(Value(head), value) << c.model.what << ": " << head;
    // Layout F keeps no barcode, no negative-sale flag and no linked PLU.
    if (barcode) {
        EXPECT_EQ(Value("Neg"), "1") << c.model.what;
        EXPECT_EQ(Value("Barcode"), "123") << c.model.what;
    }
    if (*c.lpluBack) {
        EXPECT_EQ(Value("LPLU1"), c.lpluBack) << c.model.what;
    }
    if (c.stock) {
        EXPECT_EQ(Value("Stock"), "10.500") << c.model.what;
    }
    EXPECT_EQ(ECR_Receive(), 0) << "one PLU asked, one delivered";
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, PluRecords, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PluCase>& info) {
                             std::string name;
                             for (const char* p = info.param.model.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name.push_back(*p);
                             return name;
                         });

}  // namespace
