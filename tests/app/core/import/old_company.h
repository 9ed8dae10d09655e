#pragma once
// The files of a small company kept in the older program, in either form: Slovak texts, an edited
// and a deleted address (with the change log), an address numbered above 50000, invoices of
// every kind of mapping, texts and catalogue items, and bank accounts 1, 2 and 4.
#include <QDir>
#include <QFile>
#include <algorithm>

#include "packet_builder.h"

namespace packettest {

using T = Type;

inline Table AddressFile() {
    Table t;
    t.field("Firma", T::String, 40).field("PC", T::AutoInc).field("Dopln", T::String, 30).field("Ulica", T::String, 30)
        .field("Mesto", T::String, 30).field("PSC", T::String, 6).field("Tel", T::String, 40).field("Fax", T::String, 40)
        .field("E", T::String, 40).field("Mob", T::String, 40).field("W", T::String, 60).field("Poz", T::Memo)
        .field("ICO", T::String, 20).field("DIC", T::String, 20).field("RezI1", T::Integer);
    // Stored in the order they were typed; the index puts them by name (Slovak order).
    t.row({QString("Čierna labuť s.r.o."), qint64{1}, QString("pobočka Žilina"), QString("Hlavná 5"), QString("Žilina"),
           QString("010 01"), QString("041/5551234"), QString("041/5551235"), QString("labut@example.sk"),
           QString("0905 123 456"), QString("www.labut.sk"), QString("Platí vždy načas.\r\nDruhý riadok."),
           QString("12345678"), QString("SK2020123456"), qint64{7}});
    t.row({QString("Cesta k moru a.s."), qint64{2}, Null{}, QString("Prístavná 1"), QString("Bratislava"), QString("811 01"),
           Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, QString("87654321"), QString("2020654321"), Null{}});
    // Address 3 as first saved (the original) and as edited: the edit changed the town only.
    t.row({QString("Dubová chata"), qint64{3}, QString("penzión"), QString("Lesná 2"), QString("Poprad"), QString("058 01"),
           Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, QString("11111111"), QString("SK"), Null{}}, 0x01);
    t.row({Unchanged{}, Unchanged{}, Unchanged{}, Unchanged{}, QString("Starý Smokovec"), Unchanged{}, Unchanged{}, Unchanged{},
           Unchanged{}, Unchanged{}, Unchanged{}, Unchanged{}, Unchanged{}, Unchanged{}, Unchanged{}}, 0x08);
    t.row({QString("Zmazaná firma"), qint64{4}, Null{}, Null{}, QString("Nitra"), Null{}, Null{}, Null{}, Null{}, Null{}, Null{},
           Null{}, Null{}, Null{}, Null{}}, 0x02);
    t.row({QString("Ďaleký odberateľ"), qint64{60001}, Null{}, Null{}, QString("Košice"), QString("040 01"), Null{}, Null{}, Null{},
           Null{}, Null{}, Null{}, Null{}, QString("sk1234567890"), Null{}});
    t.changeLog = {3, 0, 4, 4, 3, 8, 5, 0, 2};
    return t;
}

inline Table DocumentFile() {
    Table t;
    t.field("Typ", T::Smallint).field("PC", T::AutoInc).field("Cislo", T::String, 15).field("Popis", T::String, 30)
        .field("KS", T::String, 4).field("DVyst", T::Date).field("DZdPL", T::Date).field("DSpl", T::Date)
        .field("Part", T::Integer).field("Cez", T::Integer).field("SpUhr", T::Smallint).field("Obj", T::String, 30)
        .field("Text", T::Memo).field("DPH1", T::Smallint).field("DPH2", T::Smallint).field("S0", T::Currency)
        .field("S1", T::Currency).field("S2", T::Currency).field("Zal", T::Currency).field("KUhr", T::Currency)
        .field("Mena", T::Smallint).field("Uhr", T::Boolean).field("PopUhr", T::Memo).field("RezC1", T::Currency)
        .field("VS", T::String, 20);
    const QDate d(2011, 3, 14);
    // An invoice rounded the usual way (to tenths): 100.25 + VAT 20.10 = 120.35, due 120.40.
    t.row({qint64{0}, qint64{1}, QString("2011001"), QString("Tovar"), QString("0308"), d, d, d.addDays(14), qint64{1},
           qint64{4}, qint64{1}, QString("obj. 5/2011"), QString("Ďakujeme."), qint64{10}, qint64{20}, 0.0, 0.0, 100.25, 0.0,
           120.4, qint64{2}, true, QString("zaplatené v hotovosti"), 0.0, QString("2011001")});
    // The same amounts rounded to halves when it was issued: due 120.50.
    t.row({qint64{0}, qint64{2}, QString("2011002"), Null{}, Null{}, d, d, d, qint64{60001}, qint64{2}, qint64{12}, Null{}, Null{},
           qint64{10}, qint64{20}, 0.0, 0.0, 100.25, 0.0, 120.5, qint64{20}, false, Null{}, 0.0, Null{}});
    // A pro-forma invoice with an advance, in the first currency, of a customer who was deleted.
    t.row({qint64{1}, qint64{3}, QString("Z-1"), Null{}, Null{}, d, d, d, qint64{4}, qint64{1}, qint64{0}, Null{}, Null{},
           qint64{10}, qint64{20}, 50.0, 0.0, 0.0, 0.0, 50.0, qint64{0}, false, Null{}, 0.0, Null{}});
    // A credit note, and a document of a type the program has no counterpart for.
    t.row({qint64{2}, qint64{4}, QString("D-1"), Null{}, Null{}, d, d, d, qint64{2}, qint64{1}, qint64{1}, Null{}, Null{},
           qint64{10}, qint64{20}, -10.0, 0.0, 0.0, 0.0, -10.0, qint64{3}, true, Null{}, 0.0, Null{}});
    t.row({qint64{5}, qint64{5}, QString("X-1"), Null{}, Null{}, d, d, d, qint64{0}, qint64{1}, qint64{1}, Null{}, Null{},
           qint64{10}, qint64{20}, 1.0, 0.0, 0.0, 0.0, 1.0, qint64{150}, false, Null{}, 0.0, Null{}});
    return t;
}

inline Table TextFile() {
    Table t;
    t.field("Nazov", T::String, 45).field("PC", T::AutoInc).field("Typ", T::Smallint).field("Text", T::Memo)
        .field("MJ", T::String, 4).field("DPH", T::Smallint).field("JC", T::Currency).field("Mnoz", T::Currency);
    t.row({QString("Záruka"), qint64{1}, qint64{0}, QString("Na tovar poskytujeme záruku 24 mesiacov."), Null{}, qint64{0}, 0.0, 0.0});
    t.row({QString("Montáž"), qint64{2}, qint64{1}, QString("Montáž\r\n u zákazníka"), QString("hod"), qint64{2}, 25.5, 1.0});
    t.row({QString("Kábel"), qint64{3}, qint64{1}, QString("Kábel"), QString("m"), qint64{1}, 0.8765, 1.0});
    return t;
}

inline Table AccountFile() {
    Table t;
    t.field("PC", T::AutoInc).field("Ucet", T::String, 50).field("Banka", T::String, 50).field("Swift", T::String, 50)
        .field("Mena", T::String, 3);
    t.row({qint64{1}, QString("2620000000/1100"), QString("Tatra banka"), QString("SK3111000000002620000000"), QString("EUR")});
    t.row({qint64{2}, QString("1234567890/0200"), QString("Všeobecná úverová banka"), Null{}, QString("SKK")});
    t.row({qint64{4}, QString("999/0900"), QString("Slovenská sporiteľňa"), Null{}, Null{}});
    return t;
}

// The four files of a company of `rows` rows in all: a fifth addresses, half documents (each of
// an address, in euro), ten accounts and the rest texts and catalogue items by turns. Made in
// the binary form, the one the older program saved by default.
struct LargeCompany {
    Table addresses, documents, texts, accounts;
    int rows() const {
        return static_cast<int>(addresses.rows.size() + documents.rows.size() + texts.rows.size() + accounts.rows.size());
    }
};

inline LargeCompany LargeOldCompany(int rows) {
    LargeCompany c;
    const auto fieldsOf = [](const Table& t) {
        Table empty;
        empty.fields = t.fields;
        return empty;
    };
    c.addresses = fieldsOf(AddressFile());
    c.documents = fieldsOf(DocumentFile());
    c.texts = fieldsOf(TextFile());
    c.accounts = fieldsOf(AccountFile());
    const int accounts = std::min(rows, 10);
    const int addresses = (rows - accounts) / 5, documents = (rows - accounts) / 2;
    const int texts = rows - accounts - addresses - documents;
    for (int i = 1; i <= addresses; ++i)
        c.addresses.row({QString("Odberateľ č. %1 s.r.o.").arg(i), qint64{i}, Null{}, QString("Hlavná %1").arg(i % 200),
                         QString("Žilina"), QString("010 01"), QString("041/555%1").arg(i % 10000), Null{}, Null{}, Null{}, Null{},
                         QString("Poznámka k odberateľovi %1").arg(i), QString::number(30000000 + i),
                         QString("SK%1").arg(2020000000LL + i), Null{}});
    const QDate first(2005, 1, 1);
    for (int i = 1; i <= documents; ++i) {
        const QDate d = first.addDays(i % 2500);
        const double base = 10.25 + i % 900;
        c.documents.row({qint64{i % 3}, qint64{i}, QString("%1%2").arg(d.year()).arg(i, 6, 10, QChar('0')), QString("Tovar"), Null{},
                         d, d, d.addDays(14), qint64{addresses > 0 ? 1 + i % addresses : 0}, qint64{1 + i % accounts}, qint64{1},
                         Null{}, QString("Fakturujeme Vám za tovar podľa objednávky č. %1.").arg(i), qint64{10}, qint64{20},
                         0.0, 0.0, base, 0.0, base * 1.2, qint64{4}, i % 3 == 0, Null{}, 0.0, Null{}});
    }
    for (int i = 1; i <= texts; ++i)
        c.texts.row({QString("Položka %1").arg(i), qint64{i}, qint64{i % 2}, QString("Položka %1\r\n dlhší popis").arg(i),
                     QString("ks"), qint64{2}, 1.5 + i % 100, 1.0});
    for (int i = 1; i <= accounts; ++i)
        c.accounts.row({qint64{i}, QString("%1/1100").arg(1000000 + i), QString("Banka %1").arg(i), Null{}, QString("EUR")});
    return c;
}

enum class Form { Binary, Xml };

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline QByteArray Encode(const Table& t, Form form) { return form == Form::Binary ? Binary(t) : Xml(t); }

inline void WriteLargeOldCompany(const QString& folder, const LargeCompany& c) {
    QDir().mkpath(folder);
    WriteFile(folder + "/Adresár.dat", Binary(c.addresses));
    WriteFile(folder + "/Faktúry.dat", Binary(c.documents));
    WriteFile(folder + "/Texty.dat", Binary(c.texts));
    WriteFile(folder + "/Ucty.dat", Binary(c.accounts));
}

// The four files in `folder`.
inline void WriteOldCompany(const QString& folder, Form form) {
    QDir().mkpath(folder);
    WriteFile(folder + "/Adresár.dat", Encode(AddressFile(), form));
    WriteFile(folder + "/Faktúry.dat", Encode(DocumentFile(), form));
    WriteFile(folder + "/Texty.dat", Encode(TextFile(), form));
    WriteFile(folder + "/Ucty.dat", Encode(AccountFile(), form));
}

}  // namespace packettest
