/*
 * Counts entries and sums their values by hour of the day, in two sets that grow together but are
 * cleared separately. Either set can be packed into binary records; both are saved and restored
 * together as text.
 */
#include "devices/serial_register/hourly_totals.h"

#include <cstring>
#include <sstream>

namespace emu {

void HourlyTotals::Add(int hourOfDay, int64_t value) {
    if (hourOfDay < 0 || hourOfDay >= kHours) return;
    // The arrays decay to pointers here, so the loop updates the members themselves, not copies.
    for (HourlyTotal* hours : {day, period}) {
        ++hours[hourOfDay].count;
        hours[hourOfDay].value += value;
    }
}

void HourlyTotals::ClearDay() {
    for (HourlyTotal& h : day) h = {};
}

void HourlyTotals::ClearPeriod() {
    for (HourlyTotal& h : period) h = {};
}

std::vector<uint8_t> HourlyTotals::Records(const HourlyTotal (&hours)[kHours]) {
    std::vector<uint8_t> out(kHours * kRecordSize, 0);
    for (int h = 0; h < kHours; ++h) {
        uint8_t* record = out.data() + h * kRecordSize;
        const uint32_t count = static_cast<uint32_t>(hours[h].count);
        // Low byte first: a count of 258 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>((count >> (8 * i)) & 0xFF);
        const double value = static_cast<double>(hours[h].value);
        std::memcpy(record + 4, &value, sizeof value);  // little-endian hosts only, as the register
    }
    return out;
}

std::string HourlyTotals::Save() const {
    std::ostringstream out;
    for (int h = 0; h < kHours; ++h)
        out << h + 1 << " " << day[h].count << " " << day[h].value << " " << period[h].count << " " << period[h].value
            << "\n";
    return out.str();
}

void HourlyTotals::Load(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int hour = 0;
        HourlyTotal d, p;
        // Parsing into d and p first means a malformed line changes nothing; hours without a valid
        // line keep their present totals.
        if (!(fields >> hour >> d.count >> d.value >> p.count >> p.value) || hour < 1 || hour > kHours) continue;
        day[hour - 1] = d;
        period[hour - 1] = p;
    }
}

}  // namespace emu
