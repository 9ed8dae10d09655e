#pragma once
// The per-user settings record "Setup.ini": one binary record of exactly 28363 bytes.
// Integers are little-endian at fixed offsets; the bytes between the fields are reserved and
// are kept as read, so writing the record back never loses what another version stored there.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace morvane::settings {

constexpr int kSetupSize = 28363;

// Integer fields of the record. Klavesnica (text) has accessors of its own.
enum class SetupField {
    ZnizenaSadzba,
    ZakladnaSadzba,
    Zaokruhlenie,
    UvodneOkno,
    DniSplatnosti,
    Vzhlad,
    BezFarieb,
    KonverznyKurz,   // signed ten-thousandths of Sk per EUR
    ZatvarajZoznam,
    PresnostJC,
    PoslednaMena,
    PresnostCC,
    PokladnaTyp,
    PokladnaCislo,
    PokladnaPort,
    PokladnaRychlost,
    Count
};

struct SetupFieldDef {
    SetupField field;
    const char* name;
    int offset;
    int width;       // bytes
    bool isSigned;
    int64_t defaultValue;
    // The values the program can use; a file holding anything else (a damaged or foreign
    // record) gives the default for that field instead.
    int64_t lowest, highest;
};
// The layout as data, in field order.
const std::array<SetupFieldDef, static_cast<size_t>(SetupField::Count)>& SetupLayout();

constexpr int kKlavesnicaOffset = 0x5B9;
constexpr int kKlavesnicaUnits = 8;   // UTF-16 code units

class SetupRecord {
public:
    SetupRecord();   // the defaults, reserved bytes zero

    // Takes a record read from a file. false (and the record unchanged) when the size is not
    // exactly the record's size.
    bool fromBytes(const QByteArray& bytes);
    const QByteArray& bytes() const { return data_; }

    int64_t value(SetupField f) const;
    // Stores `v` in the field's width (cut to it, as the record can hold nothing wider).
    void setValue(SetupField f, int64_t v);
    // Gives every field outside its range its default; returns the names of those fields.
    QStringList correctRanges();

    // Keyboard layout name, up to 8 characters; empty = the system's layout.
    QString klavesnica() const;
    void setKlavesnica(const QString& layout);

    bool operator==(const SetupRecord& o) const { return data_ == o.data_; }

private:
    QByteArray data_;
};

// How NacitajSetup found the file.
enum class SetupLoad {
    Read,        // read from the file
    Corrected,   // read, but fields outside their range took their defaults (named in `error`)
    Created,     // there was none: created with the defaults
    Unreadable,  // present but short, damaged or unreadable: defaults in memory, file untouched
    NotCreated,  // there was none and it could not be created: defaults in memory
};

// Reads "Setup.ini" at `path` into `record`, or creates the file with the defaults.
// `error` receives a readable reason for Unreadable / NotCreated.
SetupLoad NacitajSetup(const QString& path, SetupRecord& record, QString* error = nullptr);
// Writes the whole record into the existing file; a missing file is not recreated (false).
bool UlozSetup(const QString& path, const SetupRecord& record, QString* error = nullptr);

}  // namespace morvane::settings
