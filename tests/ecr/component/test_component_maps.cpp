// The component family's constant tables: the status map, the open-status lists and the field
// name map, with their invariants and the answers the driver relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ecr/component/component_field_map.h"
#include "ecr/component/component_status_map.h"
#include "ecr/frame/catalogue.h"

using namespace ecr;

namespace {

std::vector<std::string> Pieces(const std::string& list) {
    std::vector<std::string> out;
    if (list.empty()) return out;
    size_t start = 0;
    for (;;) {
        const auto at = list.find(';', start);
        out.push_back(list.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

}  // namespace

TEST(ComponentStatusMap, EveryStatusOnceAndEveryNumberHasABaseText) {
    std::set<uint32_t> statuses;
    for (const auto& row : LibraryErrorMap()) {
        EXPECT_TRUE(statuses.insert(row.status).second) << std::hex << row.status << " listed twice";
        EXPECT_GE(row.error, 0);
    }
    EXPECT_EQ(statuses.size(), 85u);
}

TEST(ComponentStatusMap, StatusesBecomeErrorNumbers) {
    struct Case {
        uint32_t status;
        int32_t error;
    };
    const Case cases[] = {
        {0x00000000, 0},   {0x00001000, 0},   {0x00001FF0, 0},   {0x20001001, 0},   {0x24070001, 0},
        {0x24070006, 0},   {0x24070007, 0},   {0x21140001, 0},   {0x42000002, 4},   {0x42000005, 10},
        {0x42000008, 16},  {0x42000006, 210}, {0x20001002, 49},  {0x40001002, 49},  {0x40001001, 101},
        {0x60001001, 101}, {0x24140003, 223}, {0x21140004, 225}, {0x41240003, 226}, {0x40301003, 227},
        {0x44142007, 307}, {0x44142014, 307}, {0x44142015, 308}, {0x60002004, 310}, {0x44070005, 319},
        {0x44070009, 319}, {0x4407000C, 319}, {0x44070010, 319}, {0x44070006, 0x44070006}, {0x44000002, 345},
        {0x44142001, 403}, {0x44142003, 424}, {0x44662006, 494},
        // Unlisted: a state below 0x40000000, its own number from there on.
        {0x30000000, 0},   {0x3FFFFFFF, 0},   {0x40000000, 0x40000000}, {0x50000000, 0x50000000},
        {0x4FFFFFFF, 0x4FFFFFFF}, {0x60000002, 0x60000002}, {0x40300101, 0x40300101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapLibraryError(static_cast<int32_t>(c.status)), c.error) << std::hex << c.status;
}

TEST(ComponentStatusMap, OpenStatusesForReadingAndWriting) {
    struct Case {
        int32_t status;
        bool read, write;
    };
    const Case cases[] = {
        {0x1110, true, true},   {0x1010, true, false},  {0x1100, false, true}, {0x1FF0, true, true},
        {0x1F00, false, true},  {0x10F0, true, false},  {0x20001001, true, false}, {0, false, false},
        {0x1000, false, false}, {0x1001, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsReadOpenStatus(c.status), c.read) << std::hex << c.status;
        EXPECT_EQ(IsWriteOpenStatus(c.status), c.write) << std::hex << c.status;
    }
    for (int32_t taken : {0, 0x20001002, 0x20001003, 0x21101000, 0x40001002}) EXPECT_TRUE(IsRangeTakenStatus(taken));
    EXPECT_FALSE(IsRangeTakenStatus(0x20001001));
}

TEST(ComponentFieldMap, RowsPairTheirNamesAndNameCatalogueTables) {
    const auto rows = FieldMapRows();
    ASSERT_EQ(rows.size(), 58u);
    EXPECT_EQ(rows.back().tableId, -1);
    for (const auto& row : rows.first(rows.size() - 1)) {
        SCOPED_TRACE("table " + std::to_string(row.tableId) + " group " + std::to_string(row.modelGroup));
        EXPECT_NE(FindTableDef(row.tableId), nullptr);
        EXPECT_TRUE(row.modelGroup == -1 || row.modelGroup == 16 || row.modelGroup == 18 || row.modelGroup == 19);
        const auto host = Pieces(row.hostFields), lib = Pieces(row.libFields);
        if (row.tableId == 204 || row.tableId == 205) {
            EXPECT_TRUE(host.empty());
            EXPECT_EQ(std::string(row.libFields), ";");
            continue;
        }
        EXPECT_EQ(host.size(), lib.size());
        // The key position: a host key name pairs with no library name, except the online table.
        if (row.tableId != 170) {
            EXPECT_EQ(lib.front(), "");
        }
        std::set<std::string> libNames;
        for (size_t i = 1; i < lib.size(); ++i) {
            EXPECT_FALSE(lib[i].empty()) << i;
            EXPECT_TRUE(libNames.insert(lib[i]).second) << lib[i] << " twice";
            EXPECT_EQ(lib[i].find(' '), std::string::npos);
        }
    }
}

TEST(ComponentFieldMap, RowsServeTheirModelGroups) {
    struct Case {
        int32_t table, group;
        bool served;
    };
    const Case cases[] = {
        {0, 16, true},   {0, 17, true},   {170, 18, true}, {209, 18, false}, {103, 18, true},  {169, 18, false},
        {6, 16, true},   {6, 17, false},  {10, 18, true},  {10, 20, false},  {11, 16, true},   {11, 18, false},
        {12, 19, true},  {200, 17, false}, {213, 18, true}, {213, 19, false}, {213, 16, false}, {217, 18, true},
        {226, 19, true}, {220, 16, false}, {130, 18, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsComTableSupported(c.table, c.group), c.served) << c.table << " / " << c.group;
    // The first row of the table that serves the group: group 18's daily report row.
    const FieldMapRow* daily = FindFieldMap(10, 18);
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(std::string(daily->hostFields).substr(0, 14), ";GT2;Num_Total");
}

TEST(ComponentFieldMap, TheNineDownLinesOfGroup19CarryTheirMarker) {
    const FieldMapRow* logo = FindFieldMap(6, 19);
    ASSERT_NE(logo, nullptr);
    const auto lib = Pieces(logo->libFields);
    ASSERT_EQ(lib.size(), 21u);
    for (size_t i = 1; i <= 11; ++i) EXPECT_EQ(lib[i], "logoline" + std::to_string(i));
    for (size_t i = 12; i <= 20; ++i) EXPECT_EQ(lib[i], std::string(1, kDownLineMarker) + "logoline" + std::to_string(i - 11));
    EXPECT_EQ(Pieces(FindFieldMap(6, 18)->libFields).size(), 12u);
}
