// The emulated register and the register library each keep their own copy of the register's
// table layout, both written from its wire description. Any row where they differ is a fault
// on one side that the emulator would otherwise hide: this compares them whole.
#include <gtest/gtest.h>

#include <string>

#include "devices/session_register/layout.h"
#include "ecr/session/session_device_tables.h"

namespace {

std::string Describe(std::span<const emu::session::FieldLayout> fields) {
    std::string out;
    for (const auto& f : fields)
        out += std::string(f.name) + " " + std::to_string(f.type) + "/" + std::to_string(f.length) + "\n";
    return out;
}

std::string Describe(std::span<const ecr::session::DeviceField> fields) {
    std::string out;
    for (const auto& f : fields)
        out += std::string(f.name) + " " + std::to_string(f.type) + "/" + std::to_string(f.length) + "\n";
    return out;
}

}  // namespace

TEST(SessionLayout, EmulatorAndLibraryAgreeOnEveryTableAndField) {
    const auto emulator = emu::session::TableLayouts();
    const auto library = ecr::session::DeviceTables();
    ASSERT_EQ(emulator.size(), library.size());
    for (size_t i = 0; i < emulator.size(); ++i) {
        EXPECT_EQ(emulator[i].number, library[i].number) << i;
        EXPECT_STREQ(emulator[i].name, library[i].name) << "table " << emulator[i].number;
        EXPECT_EQ(Describe(emulator[i].fields), Describe(library[i].fields)) << "table " << emulator[i].number;
    }
}

TEST(SessionLayout, EmulatorAndLibraryAgreeOnTheReportOrder) {
    const auto emulator = emu::session::ReportNames();
    const auto library = ecr::session::ReportNames(false);
    ASSERT_EQ(emulator.size(), library.size());
    for (size_t i = 0; i < emulator.size(); ++i) EXPECT_STREQ(emulator[i], library[i]) << "value " << i;
}

// Every table is found by its number and every field by its name in any case, at its position.
TEST(SessionLayout, EveryTableAndFieldIsFoundWhereItStands) {
    for (const auto& table : emu::session::TableLayouts()) {
        ASSERT_EQ(emu::session::FindTableLayout(table.number), &table);
        for (size_t i = 0; i < table.fields.size(); ++i) {
            std::string lower = table.fields[i].name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // A name that occurs twice in one table would make the later field unreachable.
            EXPECT_EQ(emu::session::FindField(table, lower), static_cast<int>(i)) << table.name << "." << lower;
        }
    }
    EXPECT_EQ(emu::session::FindTableLayout(7), nullptr);
}
