// Invariants of the record layouts kept as data: every first-family row's PLU record sizes
// follow from its layout, fields of one record never share a bit, key names map back to
// their codes, and the driver's own head lists cover the tables of fiscal other-language mode.
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/frame/table_ids.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_driver.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/records/entry_records.h"
#include "ecr/serial/records/key_records.h"
#include "ecr/serial/records/plu_records.h"
#include "ecr/serial/records/record_context.h"
#include "ecr/serial/records/serial_heads.h"
#include "ecr/serial/records/settings_fields.h"
#include "serial_tables_lookup.h"

namespace {

using namespace ecr;

struct TableMode {
    EcrTypeTable table;
    int32_t language;
    bool fiscal;
};
constexpr TableMode kTables[] = {
    {EcrTypeTable::Plain, 1051, false},
    {EcrTypeTable::Czech, 1029, false},
    {EcrTypeTable::Fiscal, 1051, true},
    {EcrTypeTable::CzechFiscal, 1029, true},
};

// Marks a field's bits in a bit map of the record; false when a bit was taken already.
bool Take(std::vector<bool>& bits, int firstBit, int width) {
    for (int b = firstBit; b < firstBit + width; ++b) {
        if (static_cast<size_t>(b) >= bits.size()) bits.resize(static_cast<size_t>(b) + 1, false);
        if (bits[static_cast<size_t>(b)]) return false;
        bits[static_cast<size_t>(b)] = true;
    }
    return true;
}

TEST(PluLayouts, EveryFirstFamilyRowHasTheRecordSizesOfItsLayout) {
    int rows = 0;
    for (const TableMode& t : kTables) {
        const bool fiscalOther = t.fiscal && t.language != kLanguageCzech;
        for (const EcrTypeRow& row : TypeTableRows(t.table)) {
            if (row.family != kFamilySerial) continue;
            SCOPED_TRACE(std::string(row.name) + " model " + std::to_string(row.model));
            const auto shape = ChoosePluShape(row, fiscalOther);
            ASSERT_TRUE(shape.has_value()) << "group " << row.group;
            // The row's write size is the record with stock, or without it where the model
            // keeps none.
            EXPECT_EQ(shape->FullWriteLength(), row.pluWrite);
            // The read record fills the row's read size, but for layout A of group 1, whose
            // last 4 bytes carry nothing.
            const int unused = row.group == 1 && shape->layout->id == PluLayoutId::A ? 4 : 0;
            EXPECT_EQ(shape->ReadLength() + unused, row.pluRead);
            ++rows;
        }
    }
    EXPECT_GT(rows, 60);
}

TEST(PluLayouts, FieldsOfARecordNeverShareABitAndLieBeforeThePrice) {
    for (PluLayoutId id : {PluLayoutId::A, PluLayoutId::B, PluLayoutId::BFiscal, PluLayoutId::F, PluLayoutId::D}) {
        const PluLayout& layout = PluLayoutOf(id);
        SCOPED_TRACE(layout.name);
        // A shape with 9 barcode bytes and a name of 24: every place of the layout.
        PluShape shape;
        shape.layout = &layout;
        shape.barcodeBytes = id == PluLayoutId::F ? 1 : 9;
        shape.nameWidth = 24;
        shape.head = 2 + shape.barcodeBytes + shape.nameWidth;
        std::vector<bool> bits;
        ASSERT_TRUE(Take(bits, 0, 16)) << "the PLU number";
        for (const PluFieldRow& f : layout.fields) {
            const int at = (f.anchor == PluAnchor::Start ? 0 : f.anchor == PluAnchor::Name ? 2 + shape.barcodeBytes : shape.head) + f.offset;
            int width = f.highBit - f.lowBit + 1;
            if (f.kind == PluFieldKind::Barcode) width = shape.barcodeBytes * 8;
            if (f.kind == PluFieldKind::Name) width = shape.nameWidth * 8;
            EXPECT_TRUE(Take(bits, at * 8 + f.lowBit, width)) << f.head;
            EXPECT_LT(at * 8 + f.lowBit + width, shape.PriceAt() * 8 + 1) << f.head;
        }
        EXPECT_TRUE(Take(bits, shape.PriceAt() * 8, 64)) << "price and stock";
    }
}

TEST(PluLayouts, ModelGroupsWithoutPluRecordsHaveNoLayout) {
    for (int32_t group : {0, 2, 16, 21, -1}) {
        const EcrTypeRow row = {1, group, 1, 100, 100, 14, 34, 44, 0, 0, "x"};
        EXPECT_FALSE(ChoosePluShape(row, false).has_value()) << group;
        EXPECT_FALSE(ChoosePluShape(row, true).has_value()) << group;
    }
}

TEST(KeyNames, EveryNameOfAServingRowLeadsBackToItsCode) {
    for (int32_t group = 1; group <= 15; ++group) {
        for (bool basic : {false, true}) {
            for (bool fiscal : {false, true}) {
                for (int code = 0; code < 256; ++code) {
                    const std::string name = KeyCodeName(static_cast<uint8_t>(code), basic, group, fiscal);
                    if (name.rfind("Code = ", 0) == 0) {
                        EXPECT_EQ(name, "Code = " + std::to_string(code));
                        continue;
                    }
                    const auto back = KeyNameCode(name, basic, group, fiscal);
                    ASSERT_TRUE(back.has_value()) << name;
                    EXPECT_EQ(*back, code) << name << " group " << group;
                }
            }
        }
    }
    EXPECT_EQ(KeyCodeName(39, false, 9, false), "QUESTION");
    EXPECT_EQ(KeyCodeName(39, false, 11, false), "PLUQUESTION");
    EXPECT_EQ(KeyCodeName(77, true, 9, false), "Code = 77") << "a programmable key only";
    EXPECT_EQ(KeyCodeName(89, false, 9, true), "Code = 89") << "not in fiscal other-language mode";
    EXPECT_EQ(EmptyKeyCode(10, false), 195);
    EXPECT_EQ(EmptyKeyCode(12, false), 0);
}

TEST(SerialHeadLists, FiscalOtherLanguageListsAndNoneElsewhere) {
    const auto lists = FiscalOtherLanguageHeadLists();
    EXPECT_EQ(lists.size(), 17u);
    std::set<int32_t> ids;
    for (const SerialHeadList& list : lists) {
        EXPECT_TRUE(ids.insert(list.tableId).second) << list.tableId;
        // Every list but the one-head lists of GT and FUNCTEXT names several fields.
        const bool single = list.tableId == 12 || list.tableId == 101;
        EXPECT_EQ(std::string(list.heads).find(';') == std::string::npos, single) << list.tableId;
        EXPECT_EQ(SerialDefaultHeadList(list.tableId, false), nullptr);
    }
    EXPECT_EQ(SerialDefaultHeadList(11, true), nullptr) << "MONTHLY keeps the catalogue's";
    EXPECT_STREQ(SerialDefaultHeadList(12, true), "GT2");
}

// The driver gives the record its own lists in fiscal other-language mode, the catalogue's
// family-1 lists otherwise, and the PLU list for a table the catalogue does not know.
TEST(SerialHeadLists, TheDriverStartsATableWithItsOwnListOrTheCatalogues) {
    CEcrConnection connection;
    CEcrConfig config{connection, &SerialTablesOf};
    CEcrError error;
    CEcrRecord record{config};
    CReceiptLines lines{config};
    CSerialDriver driver{FrameObjects{connection, config, error, record, lines}};
    ASSERT_EQ(config.Set("ECR_TYPE", "0"), kSetStored);
    EXPECT_STREQ(driver.DefaultHeads(12, 4), DefaultHeadList(12, kSerialCatalogueHeads)) << "Slovak, not fiscal";
    ASSERT_EQ(config.Set("FISCAL", "1"), kSetStored);
    EXPECT_STREQ(driver.DefaultHeads(12, 4), "GT2");
    EXPECT_STREQ(driver.DefaultHeads(11, 4), DefaultHeadList(11, kSerialCatalogueHeads)) << "MONTHLY keeps the catalogue's";
    EXPECT_STREQ(driver.DefaultHeads(12345, 4), driver.DefaultHeads(kTablePlu, 4));
    ASSERT_EQ(config.Set("LANGUAGE", std::to_string(kLanguageCzech)), kSetStored);
    EXPECT_STREQ(driver.DefaultHeads(12, 4), DefaultHeadList(12, kSerialCatalogueHeads)) << "Czech";
}

class FieldTables : public ::testing::Test {
protected:
    CEcrConnection connection;
    CEcrConfig config{connection, &SerialTablesOf};
    CEcrRecord record{config};
    RecordContext Context(const EcrTypeRow& row) { return RecordContext{record, config, row}; }
};

// No two fields of one record share a bit, every field lies inside the record.
void ExpectDisjoint(std::span<const FieldDesc> table, size_t size, const std::string& what) {
    std::vector<bool> bits;
    for (const FieldDesc& f : table) {
        if (!f.head || !*f.head) continue;
        EXPECT_TRUE(Take(bits, f.byte * 8 + f.bit, f.width)) << what << ": " << f.head;
        EXPECT_LE((f.byte * 8 + f.bit + f.width + 7) / 8, static_cast<int>(size)) << what << ": " << f.head;
    }
}

TEST_F(FieldTables, ReceiptSettingsRecordsOfEveryGroupAndMode) {
    for (bool fiscal : {false, true}) {
        config.SetFiscal(fiscal);
        config.SetLanguage(1051);
        for (int32_t group = 1; group <= 15; ++group) {
            for (uint32_t model : {1u, 64u}) {
                const EcrTypeRow row = {1, group, model, 100, 100, 14, 34, 44, 0, 0, "x"};
                for (const ReceiptSetTable& t : ReceiptSetTables(Context(row)))
                    ExpectDisjoint(t.fields, kReceiptSetSize, "group " + std::to_string(group));
            }
        }
    }
}

TEST_F(FieldTables, ServiceBlockTablesAndSectionsOfEveryGroupAndMode) {
    for (bool fiscal : {false, true}) {
        config.SetFiscal(fiscal);
        config.SetLanguage(1051);
        for (int32_t group = 1; group <= 15; ++group) {
            const EcrTypeRow row = {1, group, 20, 100, 100, 14, 34, 44, 0, 0, "x"};
            const RecordContext ctx = Context(row);
            const std::string what = "group " + std::to_string(group) + (fiscal ? " fiscal" : "");
            ExpectDisjoint(FirstSystemTable(ctx), 9, what);
            // The second system table names some bits twice (back light modes); the rest apart.
            FieldTable second;
            for (const FieldDesc& f : SecondSystemTable(ctx))
                if (std::string(f.head).rfind("BackLight", 0) != 0) second.push_back(f);
            ExpectDisjoint(second, 14, what);
            FieldTable extended;
            for (const FieldDesc& f : ExtendedTable(ctx))
                if (std::string(f.head).rfind("BackLight", 0) != 0) extended.push_back(f);
            ExpectDisjoint(extended, 20, what);
            // The clock ends inside the block the register sends.
            EXPECT_LE(ServiceBlockNeeded(group), kServiceBlockSize);
            EXPECT_GT(ServiceOffset(group, 10), ServiceOffset(group, 9));
        }
    }
    EXPECT_EQ(ServiceOffset(4, 9), 22);
    EXPECT_EQ(ServiceOffset(3, 9), 14);
    EXPECT_EQ(ServiceOffset(12, 10), 34);
    EXPECT_EQ(ServiceOffset(2, 8), 18);
    EXPECT_EQ(ServiceOffset(16, 9), 0);
}

TEST_F(FieldTables, ServiceSectionsStartWhereTheirGroupPutsThem) {
    struct Case {
        int32_t group;
        int offsets[12];   // sections 0 to 11; 0 and 11 are no sections
    };
    constexpr Case kCases[] = {
        {4, {0, 0, 2, 4, 8, 10, 12, 14, 18, 22, 28, 0}},
        {3, {0, 0, 2, 4, 8, 10, 12, 14, 14, 14, 20, 0}},
        {12, {0, 0, 2, 4, 8, 10, 18, 20, 24, 28, 34, 0}},
        {16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases)
        for (int section = 0; section < 12; ++section)
            EXPECT_EQ(ServiceOffset(c.group, section), c.offsets[section]) << "group " << c.group << " section " << section;
}

TEST_F(FieldTables, CashierRecordSizeByGroupAndMode) {
    struct Case {
        int32_t group;
        uint32_t model;
        int plain, fiscal;
    };
    const Case cases[] = {{1, 1, 34, 34},   {7, 1, 34, 34},   {9, 1, 34, 34},     {6, 1, 242, 242}, {10, 1, 242, 242},
                          {8, 20, 242, 242}, {8, 64, 146, 146}, {11, 1, 218, 242}, {13, 1, 218, 242}, {14, 1, 218, 242},
                          {12, 1, 314, 338}, {15, 1, 314, 338}};
    config.SetLanguage(1051);
    for (const Case& c : cases) {
        const EcrTypeRow row = {1, c.group, c.model, 100, 100, 14, 34, 44, 0, 0, "x"};
        config.SetFiscal(false);
        EXPECT_EQ(CashierReadSize(Context(row)), c.plain) << c.group;
        config.SetFiscal(true);
        EXPECT_EQ(CashierReadSize(Context(row)), c.fiscal) << c.group;
    }
}

}  // namespace

// Group 1 in fiscal mode outside Czech keeps no linked PLU: its linked-PLU view is its write
// record without the number, decoded as goods; the counters a read record carries after the
// price are not in it and read as "0", whatever bytes follow the record.
TEST_F(FieldTables, LinkedPluViewOfTheLayoutWithoutLinksGivesNoCounters) {
    config.SetFiscal(true);
    config.SetLanguage(1051);
    const EcrTypeRow row = {1, 1, 74, 1000, 1000, 14, 24, 34, 0, 0, "x"};
    const std::optional<PluShape> shape = ChoosePluShape(row, true);
    ASSERT_TRUE(shape.has_value());
    record.AddHeads("PLU_ID;NAME;DPT_ID;PRICE");
    for (const char* value : {"5", "Chlieb", "2", "1.25"}) record.AddValue(value);
    RecordContext ctx = Context(row);
    ctx.pluCapacity = 1000;
    Pole written;
    const int length = EncodePluRecord(ctx, *shape, written, 5, false);
    ASSERT_EQ(length, 24);

    Pole view;
    std::memset(view.Data(), 0xFF, 64);
    std::memcpy(view.Data(), written.Data() + 2, static_cast<size_t>(length - 2));
    record.RemoveAllHeads();
    record.SetAutoAdd(true);
    DecodePluRecord(ctx, *shape, view, false, true);
    record.SetAutoAdd(false);
    EXPECT_EQ(record.GetValueByName("Name", false), "Chlieb");
    EXPECT_EQ(record.GetValueByName("DPT_id", false), "2");
    EXPECT_EQ(record.GetValueByName("Price", false), "1.25");
    EXPECT_EQ(record.GetValueByName("Amount", false), "0");
    EXPECT_EQ(record.GetValueByName("Number", false), "0");
    EXPECT_EQ(record.FindHead("LPLU1"), -1);
}
