#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/resource.h>
#include <sys/stat.h>

#include "app/core/settings/company_settings.h"
#include "app/core/settings/ini_file.h"
#include "app/core/settings/setup_record.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/app/core/dataset/kill_points.h"

using namespace morvane::settings;

namespace {
QString Path(const testsupport::TempDir& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
bool IsFifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}
QStringList Entries(const testsupport::TempDir& dir) {
    return QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
}  // namespace

TEST(SetupRecord, MissingFileIsCreatedWithTheDefaultsAtTheirOffsets) {
    testsupport::TempDir dir;
    const QString path = Path(dir, "Setup.ini");
    SetupRecord r;
    r.setValue(SetupField::Vzhlad, 3);
    ASSERT_EQ(NacitajSetup(path, r), SetupLoad::Created);
    const QByteArray file = ReadAll(path);
    ASSERT_EQ(file.size(), 28363);
    EXPECT_EQ(file, r.bytes());

    QByteArray expected(28363, '\0');
    expected[0x001] = 20;   // standard rate
    expected[0x002] = 7;    // rounding mode
    expected[0x003] = 1;    // company choice at start
    expected[0x004] = 7;    // due days
    expected[0x005] = 12;   // skin
    expected[0x5B5] = 1;    // close template list
    expected[0x5B6] = 1;    // unit price precision
    expected[0x5B7] = 2;    // currency EUR
    expected[0x5B8] = 1;    // item total precision
    expected[0x5C9] = 11;   // register model row
    expected[0x5CB] = 1;    // register number
    expected[0x5CD] = 2;    // port index (COM3)
    expected[0x5CF] = 1;    // 38400 baud
    EXPECT_EQ(file, expected);
}

TEST(SetupRecord, FieldsRoundTripWithWidthSignAndReservedBytesKept) {
    SetupRecord r;
    QByteArray raw = r.bytes();
    raw[0x100] = '\x5A';                       // a reserved byte set by someone else
    ASSERT_TRUE(r.fromBytes(raw));
    r.setValue(SetupField::KonverznyKurz, -302'6600);   // negative, 8 bytes
    r.setValue(SetupField::PokladnaPort, 0x1234);
    r.setKlavesnica("0000041B");
    EXPECT_EQ(r.value(SetupField::KonverznyKurz), -302'6600);
    EXPECT_EQ(r.value(SetupField::PokladnaPort), 0x1234);
    EXPECT_EQ(static_cast<uint8_t>(r.bytes()[0x5CD]), 0x34);
    EXPECT_EQ(static_cast<uint8_t>(r.bytes()[0x5CE]), 0x12);
    EXPECT_EQ(r.klavesnica(), "0000041B");
    EXPECT_EQ(r.bytes()[0x5B9], '0');
    EXPECT_EQ(r.bytes()[0x5BA], '\0');          // UTF-16 little-endian
    EXPECT_EQ(r.bytes()[0x100], '\x5A');
    r.setKlavesnica("");
    EXPECT_EQ(r.klavesnica(), "");
    EXPECT_EQ(r.bytes().mid(0x5B9, 16), QByteArray(16, '\0'));
}

TEST(SetupRecord, SaveWritesTheWholeRecordButNeverRecreatesTheFile) {
    testsupport::TempDir dir;
    const QString path = Path(dir, "Setup.ini");
    SetupRecord r;
    ASSERT_EQ(NacitajSetup(path, r), SetupLoad::Created);
    r.setValue(SetupField::PoslednaMena, 5);
    ASSERT_TRUE(UlozSetup(path, r));
    SetupRecord back;
    ASSERT_EQ(NacitajSetup(path, back), SetupLoad::Read);
    EXPECT_EQ(back.value(SetupField::PoslednaMena), 5);

    QFile::remove(path);
    EXPECT_FALSE(UlozSetup(path, r));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SetupRecord, ShortFileGivesDefaultsAndIsLeftForSaveToMend) {
    testsupport::TempDir dir;
    const QString path = Path(dir, "Setup.ini");
    WriteAll(path, QByteArray(100, '\x01'));
    SetupRecord r;
    r.setValue(SetupField::Vzhlad, 1);
    QString error;
    EXPECT_EQ(NacitajSetup(path, r, &error), SetupLoad::Unreadable);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(r, SetupRecord());
    EXPECT_EQ(ReadAll(path).size(), 100);       // nothing lost until the user saves
    ASSERT_TRUE(UlozSetup(path, r));
    EXPECT_EQ(ReadAll(path), SetupRecord().bytes());
}

// A record whose fields hold what the program cannot use (written by hand, by another program
// or damaged) gives those fields their defaults and keeps everything else as it was.
TEST(SetupRecord, ValuesOutsideTheirRangeTakeTheirDefaults) {
    testsupport::TempDir dir;
    const QString path = Path(dir, "Setup.ini");
    struct Case { SetupField field; int64_t stored; };
    const Case bad[] = {
        {SetupField::ZnizenaSadzba, 255},  {SetupField::ZakladnaSadzba, 100}, {SetupField::Zaokruhlenie, 8},
        {SetupField::UvodneOkno, 2},       {SetupField::Vzhlad, 14},          {SetupField::BezFarieb, 7},
        {SetupField::KonverznyKurz, INT64_MIN}, {SetupField::ZatvarajZoznam, 200}, {SetupField::PresnostJC, 3},
        {SetupField::PoslednaMena, 17},    {SetupField::PresnostCC, 255},     {SetupField::PokladnaTyp, 14},
        {SetupField::PokladnaPort, 255},   {SetupField::PokladnaRychlost, 2},
    };
    SetupRecord written;
    QByteArray raw = written.bytes();
    raw[0x100] = '\x5A';   // reserved
    ASSERT_TRUE(written.fromBytes(raw));
    written.setValue(SetupField::DniSplatnosti, 255);   // the highest due days are fine
    written.setValue(SetupField::PokladnaCislo, 65535);
    for (const Case& c : bad) written.setValue(c.field, c.stored);
    WriteAll(path, written.bytes());

    SetupRecord r;
    QString named;
    ASSERT_EQ(NacitajSetup(path, r, &named), SetupLoad::Corrected);
    const SetupRecord defaults;
    for (const Case& c : bad) {
        EXPECT_EQ(r.value(c.field), defaults.value(c.field)) << SetupLayout()[size_t(c.field)].name;
        EXPECT_TRUE(named.contains(QLatin1String(SetupLayout()[size_t(c.field)].name))) << named.toStdString();
    }
    EXPECT_EQ(r.value(SetupField::DniSplatnosti), 255);
    EXPECT_EQ(r.value(SetupField::PokladnaCislo), 65535);
    EXPECT_EQ(r.bytes()[0x100], '\x5A');
    EXPECT_EQ(ReadAll(path), written.bytes());   // the file itself changes only when the user saves

    // The edges of each range are values, not damage.
    SetupRecord edge;
    edge.setValue(SetupField::ZakladnaSadzba, 99);
    edge.setValue(SetupField::KonverznyKurz, -9'999'999'999'999'999);
    edge.setValue(SetupField::PokladnaPort, 254);
    edge.setValue(SetupField::PoslednaMena, 16);
    WriteAll(path, edge.bytes());
    EXPECT_EQ(NacitajSetup(path, r), SetupLoad::Read);
    EXPECT_EQ(r, edge);
}

TEST(CompanySettings, DefaultsWithoutAFileAndRoundTrip) {
    testsupport::TempDir dir;
    const QString path = Path(dir, "Settings.ini");
    const CompanySettings none = LoadCompanySettings(path);
    EXPECT_EQ(none.Uhr, 1);
    EXPECT_EQ(none.KS, "0308");
    EXPECT_EQ(none.Ucet, 1);
    EXPECT_TRUE(none.UBDDTS);
    EXPECT_TRUE(none.UBObj);
    EXPECT_EQ(none.UNazov, "");

    CompanySettings s;
    s.UNazov = "Zálohová faktúra, 2. časť";
    s.UBObj = false;
    s.Uhr = 4;
    s.KS = "0008";
    s.Ucet = 3;
    ASSERT_TRUE(SaveCompanySettings(path, s));
    EXPECT_EQ(LoadCompanySettings(path), s);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("[Main]"));
    EXPECT_TRUE(text.contains("UBObj=False"));
}

TEST(CompanySettings, StoredBooleansAndDamagedValues) {
    struct Case { const char* text; bool fallback; bool result; };
    const Case cases[] = {
        {"TRUE", false, true}, {"yes", false, true}, {"Y", false, true}, {"True", false, true},
        {"FALSE", true, false}, {"no", true, false}, {"n", true, false},
        {"1", true, true}, {"1", false, false}, {"", true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseStoredBool(c.text, c.fallback), c.result) << c.text;

    testsupport::TempDir dir;
    const QString path = Path(dir, "Settings.ini");
    WriteAll(path, "[Main]\nUhr=abc\nUBDDTS=N\nKS=0123\nUNazov=a, b\n");
    const CompanySettings s = LoadCompanySettings(path);
    EXPECT_EQ(s.Uhr, 1);
    EXPECT_FALSE(s.UBDDTS);
    EXPECT_EQ(s.KS, "0123");
    EXPECT_EQ(s.UNazov, "a, b");
}

// A named pipe under the record's name blocked the start for good: it is refused at once, the
// defaults are used, and a save never writes into it.
TEST(SetupRecord, ANamedPipeIsRefusedAtOnceAndNeverWritten) {
    testsupport::HangGuard guard;
    testsupport::TempDir dir;
    const QString path = Path(dir, "Setup.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    SetupRecord r;
    r.setValue(SetupField::Vzhlad, 3);
    QString error;
    EXPECT_EQ(NacitajSetup(path, r, &error), SetupLoad::Unreadable);
    EXPECT_EQ(r, SetupRecord());
    EXPECT_TRUE(error.contains("obyčajný súbor")) << error.toStdString();
    EXPECT_FALSE(UlozSetup(path, r));
    EXPECT_TRUE(IsFifo(path));
}

// A first start killed while it writes the new record (here: its first byte written ends it, as
// a kill or a full disk at that moment would) left an empty file that every later start called
// unreadable. The record is written whole under another name first: the next start finds no
// file, makes it, and clears what the killed one left.
TEST(SetupRecord, AStartKilledWhileMakingTheFileLeavesNoHalfFile) {
    testsupport::TempDir dir;
    const QString path = Path(dir, "Setup.ini");
    testsupport::ChildProcess start([&](testsupport::ChildProcess&) {
        const rlimit nothing{0, 0};
        setrlimit(RLIMIT_FSIZE, &nothing);
        SetupRecord r;
        NacitajSetup(path, r);
        return 0;
    });
    EXPECT_EQ(start.wait(), -1) << "the start was not stopped by its first write";
    EXPECT_FALSE(Entries(dir).contains("Setup.ini") && QFileInfo(path).size() != 28363) << "a half-made Setup.ini";
    SetupRecord r;
    QString error;
    EXPECT_EQ(NacitajSetup(path, r, &error), SetupLoad::Created) << error.toStdString();
    EXPECT_EQ(ReadAll(path), SetupRecord().bytes());
    EXPECT_EQ(Entries(dir), QStringList{"Setup.ini"});
}

// A save is the old record or the new one whatever step a kill stops it at, and keeps what a
// longer file holds beyond the record (another version's bytes).
TEST(SetupRecord, ASaveCutShortLeavesTheOldRecordOrTheNewWhole) {
    testsupport::TempDir dir;
    const QString path = Path(dir, "Setup.ini");
    const QByteArray tail("another version's bytes");
    SetupRecord old, changed;
    changed.setValue(SetupField::ZakladnaSadzba, 23);
    changed.setKlavesnica("0000041B");
    const auto run = testsupport::RunKillPoints([&] { WriteAll(path, old.bytes() + tail); }, [&] { UlozSetup(path, changed); },
                                                [&](int point) {
                                                    const QByteArray now = ReadAll(path);
                                                    EXPECT_TRUE(now == old.bytes() + tail || now == changed.bytes() + tail)
                                                        << "point " << point;
                                                });
    EXPECT_GT(run.tried, 0);
    ASSERT_TRUE(UlozSetup(path, changed));
    EXPECT_EQ(ReadAll(path), changed.bytes() + tail);
    EXPECT_EQ(Entries(dir), QStringList{"Setup.ini"});
}

// "Settings.ini" and "Forms.ini": a named pipe under the name reads as no file (and says so) and
// is never written over; a save keeps the keys it does not know and replaces the file whole.
TEST(IniFile, APipeIsRefusedAndASaveKeepsWhatItDoesNotKnow) {
    testsupport::HangGuard guard;
    testsupport::TempDir dir;
    const QString pipe = Path(dir, "Forms.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    {
        IniFile ini(pipe);
        EXPECT_EQ(ini.status(), morvane::utils::FileStatus::NotRegular);
        EXPECT_TRUE(ini.values().allKeys().isEmpty());
        ini.values().setValue("Pl/Maximized", true);
        EXPECT_FALSE(ini.save());
    }
    EXPECT_TRUE(IsFifo(pipe));
    morvane::utils::FileStatus status = morvane::utils::FileStatus::Ok;
    EXPECT_EQ(LoadCompanySettings(pipe, &status), CompanySettings());
    EXPECT_EQ(status, morvane::utils::FileStatus::NotRegular);
    EXPECT_FALSE(SaveCompanySettings(pipe, CompanySettings()));

    const QString path = Path(dir, "Settings.ini");
    WriteAll(path, "[Main]\nUNazov=Stará\nBuduci=kľúč\n[Iná]\nx=1\n");
    CompanySettings s;
    s.UNazov = "Nová";
    ASSERT_TRUE(SaveCompanySettings(path, s));
    const QString text = QString::fromUtf8(ReadAll(path));
    EXPECT_TRUE(text.contains("UNazov=Nov")) << text.toStdString();
    EXPECT_TRUE(text.contains("x=1")) << text.toStdString();
    EXPECT_EQ(LoadCompanySettings(path), s);
    IniFile again(path);
    EXPECT_EQ(again.values().value("Main/Buduci").toString(), "kľúč");
    EXPECT_EQ(Entries(dir), QStringList({"Forms.ini", "Settings.ini"}));
}
