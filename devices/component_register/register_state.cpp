// The emulated register's state folder: readable text files, loaded at start and written as
// they change.
//   identity.txt        model=, number=
//   tables/<NAME>.txt   one record a line: key, then field=value pairs, separated by tabs
//                       (a backslash, tab, CR or LF inside a value is written \\, \t, \r, \n)
//   journal.txt         the printed journal
//   translog.txt        the sales journal, one XML element a line
//   reports.txt         every report made: "Z_Report FINREPORT day print"
//   counters.txt        name=value
//   clock.txt           offset= (seconds between the register's clock and the system's)
//   logo.bmp            the graphic logo
#include <charconv>
#include <filesystem>
#include <fstream>

#include "devices/component_register/component_register.h"
#include "devices/component_register/field_rules.h"

namespace emu::component {

namespace fs = std::filesystem;

namespace {

// Values share a line with tabs between the fields and a line feed after the record, so these
// characters must not appear raw: a tab would end the field and a line feed the record.
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            // The backslash is doubled so that a value holding a real backslash followed by "t"
            // comes back as those two characters and not as a tab.
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c; break;
        }
    }
    return out;
}

// Undoes Escape. An unknown pair gives just its second character, which is also how a doubled
// backslash becomes a single one.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing after it and is kept as it stands; the test also
        // keeps the ++i below inside the text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

// A file that cannot be opened gives an empty list, which Load takes as nothing stored yet. Blank
// lines are kept as empty entries.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so the CR of a file saved with CR LF line ends has to
        // be removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Cuts at the first "=", so a value may contain more of them. Lines without "=" are skipped, and
// of two lines with the same name the later one counts.
std::map<std::string, std::string> ReadPairs(const fs::path& path) {
    std::map<std::string, std::string> pairs;
    for (const auto& line : ReadLines(path)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) pairs[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return pairs;
}

int LogoWidth(int32_t model) { return model == 329 ? 160 : 360; }
constexpr int kLogoHeight = 240;

}  // namespace

// Fills tables_ in memory only; Load writes the result out when there is a state folder.
void ComponentRegister::SeedDefaults() {
    // Replaces the whole record, so fields it held before do not survive.
    auto put = [this](const char* table, int32_t key, Fields fields) { tables_[table][key] = std::move(fields); };
    put("TAXGROUP", 1, {{"taxgroup_rate", "20.00"}, {"taxgroup_type", "VAT"}});
    put("TAXGROUP", 2, {{"taxgroup_rate", "10.00"}, {"taxgroup_type", "VAT"}});
    put("TAXGROUP", 3, {{"taxgroup_rate", "0.00"}, {"taxgroup_type", "TAXFREE"}});
    put("CURRENCY", 1, {{"currency_name", "EUR"}, {"currency_rate", "1.000000"}, {"currency_scale", "2"}});
    put("CURRENCY", 2, {{"currency_name", "USD"}, {"currency_rate", "1.000000"}, {"currency_scale", "2"}});
    put("CASHSETTING", 1, {{"cash_roundplace", "2"}, {"cash_roundtype", "UPFROM5"}});
    put("CASHSETTING", 2, {{"cash_roundplace", "2"}, {"cash_roundtype", "UPFROM5"}});
    for (int32_t device = 1; device <= 3; ++device) put("DEVICES", device, {{"dev_type", "0"}, {"dev_port", ""}});
    put("OPERATOR", 1, {{"operator_name", "Pokladník 1"}, {"operator_pswd", "0000"}});
    put("GRAPHLOGOSET", 1, {{"graphlogo_print", "0"}});
    put("JOURNALSET", 1, {{"journal_autoexport", "0"}});
    put("TRANSLOGSET", 1, {{"translog_store", "1"}, {"translog_autoexport", "0"}});
    put("SURDISC", 1, {{"percdisclimit", "0.00"}, {"percdiscrate", "0.00"}, {"percsurchlimit", "0.00"}, {"percsurchrate", "0.00"}});
    put("FM_HEADER", 1, {{"fm_header_date", "01012024"}, {"fm_header_time", "0800"}, {"fm_header_sernum", "EMU00001"},
                         {"fm_header_currency1", "EUR"}, {"fm_header_version", "1.0"}});
}

// Without a state folder the register lives in memory alone: it starts from the defaults, and the
// save methods below return at once on the same test.
void ComponentRegister::Load() {
    if (options_.state.empty()) {
        SeedDefaults();
        logo_ = BlankBitmap(LogoWidth(options_.model), kLogoHeight);
        return;
    }
    const fs::path& dir = options_.state;
    std::error_code ignored;
    // The error code overload keeps a failure, such as a read-only folder, from throwing.
    fs::create_directories(dir / "tables", ignored);
    // Rewritten from the options at each start; Load does not read it back.
    std::ofstream(dir / "identity.txt") << "model=" << options_.model << "\nnumber=" << options_.ecrNumber << "\n";

    // One file of a known table is enough to set this, even an empty one. The defaults are
    // therefore not mixed into a register that already has tables.
    bool any = false;
    for (const auto& entry : fs::directory_iterator(dir / "tables", ignored)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string table = entry.path().stem().string();
        if (!FindRegisterTable(table)) continue;
        any = true;
        for (const auto& line : ReadLines(entry.path())) {
            const auto tab = line.find('\t');
            int32_t key = 0;
            const std::string keyText = line.substr(0, tab);
            // Skips blank lines and lines that do not begin with a number. Only the start has to
            // be numeric: "12x" is read as key 12.
            if (std::from_chars(keyText.data(), keyText.data() + keyText.size(), key).ec != std::errc()) continue;
            // Creates the record even if no fields follow, so a record without fields survives
            // saving and loading.
            Fields& fields = tables_[table][key];
            // A line without a tab holds just a key; starting at its end makes the loop below do
            // nothing.
            size_t start = tab == std::string::npos ? line.size() : tab + 1;
            while (start < line.size()) {
                const auto next = line.find('\t', start);
                const std::string pair = line.substr(start, next == std::string::npos ? std::string::npos : next - start);
                const auto equals = pair.find('=');
                // The line is split at raw tabs first and the value is unescaped afterwards. In
                // the other order a tab inside a value would be taken for a separator.
                if (equals != std::string::npos) fields[pair.substr(0, equals)] = Unescape(pair.substr(equals + 1));
                if (next == std::string::npos) break;
                start = next + 1;
            }
        }
    }
    if (!any) {
        SeedDefaults();
        // Written out at once, so the next start finds table files and does not seed again.
        for (const auto& [table, records] : tables_) SaveTable(table);
    }
    journal_ = ReadLines(dir / "journal.txt");
    translog_ = ReadLines(dir / "translog.txt");
    reports_ = ReadLines(dir / "reports.txt");
    counters_.Load(ReadPairs(dir / "counters.txt"));
    const auto clock = ReadPairs(dir / "clock.txt");
    if (clock.count("offset")) {
        const std::string& text = clock.at("offset");
        // Text that is not a number leaves clockOffset_ as it was, the same as a missing file.
        std::from_chars(text.data(), text.data() + text.size(), clockOffset_);
    }
    std::ifstream logo(dir / "logo.bmp", std::ios::binary);
    logo_.assign(std::istreambuf_iterator<char>(logo), std::istreambuf_iterator<char>());
    // A logo the check refuses is replaced in memory by a blank one of the model's width; the file
    // itself is left alone.
    if (!IsOneBitBitmap(logo_)) logo_ = BlankBitmap(LogoWidth(options_.model), kLogoHeight);
}

// Writes the whole table anew. The file is truncated before the lookup, so a table that has gone
// from tables_ leaves an empty file and its old records do not come back at the next start.
void ComponentRegister::SaveTable(const std::string& table) const {
    if (options_.state.empty()) return;
    std::ofstream out(options_.state / "tables" / (table + ".txt"), std::ios::binary | std::ios::trunc);
    const auto t = tables_.find(table);
    if (t == tables_.end()) return;
    // Tax group 3 of the defaults becomes 3, taxgroup_rate=0.00 and taxgroup_type=TAXFREE on one
    // line, with tabs between.
    for (const auto& [key, fields] : t->second) {
        out << key;
        for (const auto& [name, value] : fields) out << '\t' << name << '=' << Escape(value);
        out << '\n';
    }
}

// Values are written without escaping, in the form ReadPairs reads, so none of them may contain a
// line feed.
void ComponentRegister::SaveCounters() const {
    if (options_.state.empty()) return;
    std::ofstream out(options_.state / "counters.txt", std::ios::binary | std::ios::trunc);
    for (const auto& [name, value] : counters_.Save()) out << name << '=' << value << '\n';
}

void ComponentRegister::SaveClock() const {
    if (options_.state.empty()) return;
    std::ofstream(options_.state / "clock.txt", std::ios::binary | std::ios::trunc) << "offset=" << clockOffset_ << "\n";
}

// Adds to the end without touching what is there, and an empty list does not even create the file.
// Each entry must be free of line feeds, or ReadLines would return it as two.
void ComponentRegister::AppendLines(const char* file, const std::vector<std::string>& lines) const {
    if (options_.state.empty() || lines.empty()) return;
    std::ofstream out(options_.state / file, std::ios::binary | std::ios::app);
    for (const auto& line : lines) out << line << '\n';
}

// Unlike AppendLines it lets an empty list through: that is how a file is emptied.
void ComponentRegister::RewriteLines(const char* file, const std::vector<std::string>& lines) const {
    if (options_.state.empty()) return;
    std::ofstream out(options_.state / file, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << '\n';
}

}  // namespace emu::component
