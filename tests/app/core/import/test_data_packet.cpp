// The reader of the older program's data files: the binary form byte by byte, the XML form, the
// change log, Windows-1250 texts, and every kind of damage refused with a reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTime>
#include <fcntl.h>
#include <unistd.h>

#include "app/core/import/data_packet.h"
#include "app/core/import/old_files.h"
#include "old_company.h"
#include "tests/support/temp_dir.h"

using namespace morvane::import;
using namespace packettest;

namespace {

// Nulls get a visible marker, so that an emptied field is not taken for an empty text in the
// comparisons.
QStringList Texts(const OldTable& t, int field) {
    QStringList out;
    for (const auto& r : t.rows) out << (r[field].isNull() ? QStringLiteral("<null>") : r[field].toString());
    return out;
}

// An empty result means the file was read without complaint, so a refusal is tested as a non-empty
// one. Any other type of exception passes through and fails the test.
QString ReasonOf(const QByteArray& bytes) {
    try {
        ReadDataPacket(bytes);
    } catch (const DataPacketError& e) {
        return e.reason();
    }
    return {};
}

}  // namespace

// The bytes do not come from Binary, so the reader is held to the layout itself and not just to
// agreement with the builder. There is no change log here, so the edit has to find its original by
// position, the record right before it.
TEST(OldDataPacket, HandWrittenBinaryFileDecodes) {
    // Written out by hand: two fields, an unmodified row, an edited row (its original and its
    // edit, which leaves the number unchanged) and a deleted row.
    const unsigned char bytes[] = {
        0x96, 0x19, 0xE0, 0xBD,  0x01, 0, 0, 0,  0x12, 0, 0, 0,    // signature, version, 18
        0x02, 0x00,  0x04, 0, 0, 0,  0x03, 0, 0, 0,  0x46, 0x00,    // 2 fields, 4 records, 3, header 70
        0x04, 'M', 'e', 'n', 'o',  0x01, 0x00,  0x49, 0x00,  0, 0,  0, 0,   // text, 1-byte length
        0x02, 'P', 'C',  0x04, 0x00,  0x01, 0x00,  0, 0,  0x01, 0x00,       // 32-bit integer, 1 property
        0x07, 'S', 'U', 'B', 'T', 'Y', 'P', 'E',  0x01, 0x00,  0x49, 0x00,
        0x07, 'A', 'u', 't', 'o', 'i', 'n', 'c',
        0x00, 0x00,                                                          // no data set properties
        0x00, 0x00,  0x03, 'J', 0xE1, 'n',  0x01, 0, 0, 0,                   // "Ján", 1
        0x01, 0x00,  0x03, 'E', 'v', 'a',  0x02, 0, 0, 0,                    // original: "Eva", 2
        0x08, 0x08,  0x03, 'E', 'm', 'a',                                    // edit: "Ema", number unchanged
        0x02, 0x01,  0x04, 0, 0, 0,                                          // deleted, name empty
    };
    const OldTable t = ReadDataPacket(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes));
    ASSERT_EQ(t.fields.size(), 2);
    EXPECT_EQ(t.fields[0].kind, OldKind::Text);
    EXPECT_EQ(t.fields[1].kind, OldKind::Integer);
    EXPECT_TRUE(t.fields[1].autoInc);
    // Four records make two rows: the original and its edit merge into one, and the deleted record
    // goes.
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0], QVariantList({QString("Ján"), qint64{1}}));
    // Ema comes from the edit and 2 from the original: flag byte 0x08 holds the value 2,
    // unchanged, in the second pair of bits, which is the second field.
    EXPECT_EQ(t.rows[1], QVariantList({QString("Ema"), qint64{2}}));
}

TEST(OldDataPacket, BothFormsGiveTheSameRowsOfEveryKind) {
    for (const Table& source : {AddressFile(), DocumentFile(), TextFile(), AccountFile()}) {
        const OldTable b = ReadDataPacket(Binary(source));
        for (const QByteArray& xml : {Xml(source), Xml(source, true)}) {
            const OldTable x = ReadDataPacket(xml);
            ASSERT_EQ(b.fields.size(), x.fields.size());
            for (int f = 0; f < b.fields.size(); ++f) {
                EXPECT_EQ(b.fields[f].name, x.fields[f].name);
                EXPECT_EQ(b.fields[f].kind, x.fields[f].kind) << b.fields[f].name.toStdString();
            }
            EXPECT_EQ(b.rows, x.rows);
        }
    }
    // Values of each kind as the import takes them.
    const OldTable d = ReadDataPacket(Binary(DocumentFile()));
    const auto& first = d.rows[0];
    EXPECT_EQ(first[d.fieldIndex("DVyst")].toDate(), QDate(2011, 3, 14));
    // In this unit 1002500 is 100.25 and the next value, 1204000, is 120.40; as whole numbers they
    // compare exactly.
    EXPECT_EQ(first[d.fieldIndex("S2")].toLongLong(), 1002500);   // money in ten-thousandths
    EXPECT_EQ(first[d.fieldIndex("KUhr")].toLongLong(), 1204000);
    EXPECT_EQ(first[d.fieldIndex("Uhr")].toBool(), true);
    EXPECT_EQ(first[d.fieldIndex("Text")].toString(), "Ďakujeme.");
    EXPECT_TRUE(d.rows[1][d.fieldIndex("Popis")].isNull());
    EXPECT_EQ(ReadDataPacket(Binary(TextFile())).rows[2][6].toLongLong(), 8765);   // 0.8765 exactly
}

TEST(OldDataPacket, EditedRowsComeOnceAndDeletedRowsNotAtAll) {
    // Every version of a row is a record of its own; the change log names what each was made
    // from. Only the last version is the row the older program showed.
    struct Case {
        const char* what;
        std::vector<Row> rows;
        // Entries count the records above from 1, so the first row is record 1.
        std::vector<int64_t> changeLog;
        QStringList names, numbers;
        QStringList binaryTowns;   // in XML an absent field of an edit is unchanged, so no nulls there
    };
    const Row a{0, {QString("A"), qint64{1}, QString("Nitra")}};
    const Row bOriginal{kRowOriginal, {QString("B"), qint64{2}, QString("Trnava")}};
    // In the first case the log says that record 5 was made from 2 and record 6 from 5, so B2, 2
    // and Skalica come together from three records. Record 4 has no entry and belongs to the
    // original before it, record 3. Records 7 and 8, deleted and unused, give nothing. A row
    // stands where its last version stands, so C (record 4) comes before B2 (record 6).
    const std::vector<Case> cases = {
        {"a row edited twice, and a row edited once without a log entry",
         {a,
          bOriginal,
          {kRowOriginal, {QString("C"), qint64{3}, QString("Senica")}},
          {kRowModified, {Unchanged{}, Unchanged{}, QString("Levice")}},   // edit of C (nearest original)
          {kRowModified, {QString("B2"), Unchanged{}, Null{}}},           // edit of B: town emptied
          {kRowModified, {Unchanged{}, Unchanged{}, QString("Skalica")}},  // an edit of that edit
          {kRowInserted | kRowDeleted, {QString("D"), qint64{9}, QString("Púchov")}},
          {kRowUnused, {QString("E"), qint64{10}, QString("Ilava")}}},
         {5, 2, 8, 6, 5, 8},
         {"A", "C", "B2"},
         {"1", "3", "2"},
         {"Nitra", "Levice", "Skalica"}},
        {"an emptied field stays empty through a later edit",
         {a,
          bOriginal,
          {kRowModified, {Unchanged{}, Unchanged{}, Null{}}},
          {kRowModified, {QString("B3"), Unchanged{}, Unchanged{}}}},
         {3, 2, 8, 4, 3, 8},
         {"A", "B3"},
         {"1", "2"},
         {"Nitra", "<null>"}},
        {"an edit deleted afterwards",
         {a,
          bOriginal,
          {kRowModified, {QString("B2"), Unchanged{}, Unchanged{}}},
          {kRowDeleted, {Unchanged{}, Unchanged{}, Unchanged{}}},
          {0, {QString("F"), qint64{4}, QString("Zvolen")}}},
         {3, 2, 8, 4, 3, 2},
         {"A", "F"},
         {"1", "4"},
         {"Nitra", "Zvolen"}},
        {"a new row edited after its insert, then again",
         {{kRowInserted, {QString("G"), qint64{5}, QString("Brezno")}},
          a,
          {kRowModified, {QString("G2"), Unchanged{}, Unchanged{}}},
          {kRowModified, {Unchanged{}, Unchanged{}, QString("Detva")}}},
         {3, 1, 8, 4, 3, 8},
         {"A", "G2"},
         {"1", "5"},
         {"Nitra", "Detva"}},
    };
    // In the other cases, an unchanged field takes its value from the version just before, not
    // from the first original, which is why the town emptied in record 3 stays empty in record 4.
    // A deletion at the end of a chain removes the whole chain, so neither B nor B2 comes out. An
    // inserted record can start a chain just as an original does.
    for (const Case& c : cases) {
        Table t;
        t.field("Nazov", Type::String, 10).field("PC", Type::AutoInc).field("Mesto", Type::String, 10);
        t.rows = c.rows;
        t.changeLog = c.changeLog;
        for (const QByteArray& bytes : {Binary(t), Xml(t)}) {
            const bool binary = bytes.startsWith("\x96");
            const OldTable o = ReadDataPacket(bytes);
            // Rows come in the order of their records (the import sorts them afterwards).
            EXPECT_EQ(Texts(o, 0).join('|').toStdString(), c.names.join('|').toStdString()) << c.what << (binary ? " (binary)" : " (XML)");
            EXPECT_EQ(Texts(o, 1).join('|').toStdString(), c.numbers.join('|').toStdString()) << c.what << (binary ? " (binary)" : " (XML)");
            if (binary) EXPECT_EQ(Texts(o, 2).join('|').toStdString(), c.binaryTowns.join('|').toStdString()) << c.what;
        }
    }

    Table t;
    t.field("Nazov", Type::String, 10).field("PC", Type::AutoInc).field("Mesto", Type::String, 10);
    t.rows = cases[0].rows;
    t.changeLog = cases[0].changeLog;
    // A change log pointing outside the file, at the record itself, or round in a circle.
    for (const std::vector<int64_t>& log : std::vector<std::vector<int64_t>>{{5, 99, 8}, {5, 5, 8}, {4, 6, 8, 6, 4, 8}}) {
        // Records are counted from 1, so with 8 of them 99 lies outside, and rows[3] and rows[5]
        // are records 4 and 6, which the third log makes from each other. Following that log
        // without a check would never end. The fresh copy keeps the rounds apart.
        Table bad = t;
        bad.rows[3].status = kRowModified;
        bad.rows[5].status = kRowModified;
        bad.changeLog = log;
        EXPECT_FALSE(ReasonOf(Binary(bad)).isEmpty());
    }
}

TEST(OldDataPacket, WindowsTextsWhateverTheDeclaration) {
    Table t;
    t.field("Nazov", Type::String, 40).field("Poz", Type::Memo);
    // The line break in the memo survives the XML forms only because Escape writes it as character
    // references.
    t.row({QString("Ľubovoľná ťava čaká"), QString("Šťastné ďatle\r\nžerú")});
    const QVariantList expected = {QString("Ľubovoľná ťava čaká"), QString("Šťastné ďatle\r\nžerú")};
    QByteArray undeclared = Xml(t);
    // The pattern must match what Xml writes, with the space after it; otherwise replace would
    // change nothing and this file would equal the declared one. XML without an encoding counts as
    // UTF-8, which these bytes do not form, so the reader has to fall back to Windows-1250.
    undeclared.replace("encoding=\"windows-1250\" ", "");   // no declaration, bytes in Windows-1250
    for (const QByteArray& bytes : {Binary(t), Xml(t), Xml(t, true), undeclared})
        EXPECT_EQ(ReadDataPacket(bytes).rows.at(0), expected) << bytes.left(60).toStdString();
    QByteArray foreign = Xml(t);
    // Only the declared name changes, the bytes stay; the reason must quote that name.
    foreign.replace("windows-1250", "KOI8-R");
    EXPECT_EQ(ReasonOf(foreign), "Súbor je v kódovaní KOI8-R, ktoré program nepozná.");
}

TEST(OldDataPacket, DamageAndUnknownTypesAreRefusedWithAReason) {
    const QByteArray good = Binary(DocumentFile());
    // Every cut of a real file is refused, none is read past its end.
    for (qsizetype n = 0; n < good.size(); ++n) EXPECT_FALSE(ReasonOf(good.left(n)).isEmpty()) << "cut at " << n;
    // Each step builds the file twice, so a cut at every byte would cost far more. The last byte
    // is a newline after the root element, and a cut of that byte alone would still leave
    // well-formed XML.
    for (qsizetype n = 0; n < Xml(TextFile()).size(); n += 7) EXPECT_FALSE(ReasonOf(Xml(TextFile()).left(n)).isEmpty());

    // Takes the file by value and overwrites bytes in place, so the source stays whole and the
    // offsets after the patch do not move.
    auto patched = [](QByteArray b, qsizetype at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t x : bytes) b[at++] = static_cast<char>(x);
        return b;
    };
    Table one;
    one.field("Cislo", Type::String, 15).field("S", Type::Currency);
    one.row({QString("1"), 1.5});
    const QByteArray small = Binary(one);
    // 24 bytes of fixed header, the length byte of the name, the 5 letters of Cislo and the size
    // word: the type word starts at offset 32.
    const qsizetype typeAt = 24 + 1 + 5 + 2;   // type word of the first field
    // The only record takes the last 12 bytes: status, one flag byte for both fields, a length
    // byte with one character, and 8 bytes of money. Two bytes in is therefore the length of the
    // text.
    const qsizetype firstRecord = small.size() - (1 + 1 + 2 + 8);
    QByteArray xmlUnknown = Xml(one);
    xmlUnknown.replace("fieldtype=\"string\"", "fieldtype=\"geometry\"");
    QByteArray xmlNested = Xml(one);
    xmlNested.replace("fieldtype=\"string\"", "fieldtype=\"nested\"");
    QByteArray xmlBadValue = Xml(one);
    xmlBadValue.replace("S=\"1.5\"", "S=\"jeden\"");
    QByteArray xmlEntities = Xml(one);
    // The entities are declared but never used: the document type definition alone must be reason
    // enough to refuse the file.
    xmlEntities.replace("<DATAPACKET", "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><DATAPACKET");
    QByteArray huge = small;
    huge.append(QByteArray(10, '\0'));
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // Offset 12 is the field count, after three 4-byte numbers, and offset 14 the record count,
    // here 2147483647. The text length 0xFF promises 255 characters where only 9 bytes are left.
    const Case cases[] = {
        {"not a data file", QByteArray("MZ\x90\x00 program"), "Súbor nie je dátovým súborom programu."},
        {"unknown type", patched(small, typeAt, {0x0C, 0x00}), "Pole \"Cislo\" má neznámy typ 12 (dĺžka 1)."},
        {"variable integer", patched(small, typeAt, {0x41, 0x00}), "Pole \"Cislo\" má neznámy typ 65 (dĺžka 1)."},
        {"nested table", patched(small, typeAt, {0x89, 0x00}), "Pole \"Cislo\" je vnorená tabuľka, tú program neprečíta."},
        {"no fields", patched(small, 12, {0x00, 0x00}), "Súbor má neplatný počet polí (0)."},
        {"too many records", patched(small, 14, {0xFF, 0xFF, 0xFF, 0x7F}), "Súbor je neúplný alebo poškodený."},
        {"text longer than the file", patched(small, firstRecord + 2, {0xFF}), "Súbor je neúplný alebo poškodený."},
        {"bytes after the records", huge, "Súbor obsahuje za poslednou vetou neznáme údaje."},
        {"xml unknown type", xmlUnknown, "Pole \"Cislo\" má neznámy typ \"geometry\"."},
        {"xml nested table", xmlNested, "Pole \"Cislo\" má neznámy typ \"nested\"."},
        {"xml bad value", xmlBadValue, "Pole \"S\" obsahuje neplatnú hodnotu \"jeden\"."},
        {"xml entities", xmlEntities, "Súbor obsahuje definíciu typu dokumentu, tú program neprijíma."},
        {"xml of something else", QByteArray("<?xml version=\"1.0\"?><html><body/></html>"), nullptr},
    };
    for (const auto& c : cases) {
        const QString reason = ReasonOf(c.bytes);
        // A null reason asks only for a refusal of some kind, without fixing its wording.
        if (c.reason) EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.what;
        else EXPECT_FALSE(reason.isEmpty()) << c.what;
    }
}

TEST(OldFiles, FoundWhateverTheCaseOrTheWayAccentsAreWritten) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // Copied from another system: upper case, accents decomposed, a name in the old code page.
    WriteFile(folder + "/ADRESÁR.DAT", Binary(AddressFile()));
    // Decomposed, the ú is a plain u followed by a combining accent, so its bytes differ from the
    // composed name although both look the same.
    WriteFile(folder + "/" + QString("Faktúry.dat").normalized(QString::NormalizationForm_D), Xml(DocumentFile()));
    {
        const QByteArray raw = QFile::encodeName(folder) + "/texty.Dat";
        QFile f(QFile::decodeName(raw));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Binary(TextFile()));
    }
    {
        QFile f(QFile::decodeName(QFile::encodeName(folder) + "/Ucty.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Binary(AccountFile()));
    }
    const QByteArray cp1250Name = QFile::encodeName(folder) + "/Adres\xE1r.dat";   // "Adresár.dat" in Windows-1250
    for (const OldFileSpec* spec : OldFiles()) {
        EXPECT_FALSE(FindOldFile(folder, QString::fromUtf8(spec->fileName)).isEmpty()) << spec->fileName;
        EXPECT_NO_THROW(LoadOldFile(folder, *spec)) << spec->fileName;
    }
    // With the upper-case file gone, only the name in the old code page can answer for the
    // addresses.
    QFile::remove(folder + "/ADRESÁR.DAT");
    const QByteArray bytes = Binary(AddressFile());
    const int fd = ::open(cp1250Name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);   // a name Qt would not write
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
    EXPECT_EQ(LoadOldFile(folder, OldAddresses()).rows.size(), 4u);
    // A name with no match gives an empty path, not an exception.
    EXPECT_TRUE(FindOldFile(folder, "Iné.dat").isEmpty());
}

TEST(OldFiles, RowsComeInTheOrderOfTheirIndex) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    WriteOldCompany(folder, Form::Binary);
    const OldRows adr = LoadOldFile(folder, OldAddresses());
    QStringList names;
    for (size_t i = 0; i < adr.rows.size(); ++i) names << adr.value(i, "Firma").toString();
    // Slovak order: c before č, while ď sorts with d; the edited address under its name.
    EXPECT_EQ(names, QStringList({"Cesta k moru a.s.", "Čierna labuť s.r.o.", "Ďaleký odberateľ", "Dubová chata"}));
    EXPECT_EQ(adr.value(3, "Mesto").toString(), "Starý Smokovec");

    const OldRows tex = LoadOldFile(folder, OldTexts());
    QStringList order;
    for (size_t i = 0; i < tex.rows.size(); ++i) order << tex.value(i, "Nazov").toString();
    // By name alone Záruka would come last.
    EXPECT_EQ(order, QStringList({"Záruka", "Kábel", "Montáž"}));   // type first, then name
}

TEST(OldFiles, AMissingFieldOrOneOfAnotherTypeIsNamed) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    Table accounts = AccountFile();
    // Only the header changes: the fourth field is still there with its values, under a name the
    // load does not ask for.
    accounts.fields[3].name = "BIC";
    WriteFile(folder + "/Ucty.dat", Binary(accounts));
    try {
        LoadOldFile(folder, OldAccounts());
        FAIL();
    } catch (const OldFileError& e) {
        EXPECT_EQ(e.reason(), "Súbor neobsahuje pole \"Swift\".");
    }
    Table texts = TextFile();
    texts.fields[6].type = Type::String;   // the price as a text
    // The cells must change with the field, or Binary itself would throw when it takes a QString
    // out of a cell that holds a double.
    for (auto& r : texts.rows) r.cells[6] = QString("1");
    WriteFile(folder + "/Texty.dat", Binary(texts));
    try {
        LoadOldFile(folder, OldTexts());
        FAIL();
    } catch (const OldFileError& e) {
        EXPECT_EQ(e.reason(), "Pole \"JC\" nemá očakávaný typ.");
    }
}
