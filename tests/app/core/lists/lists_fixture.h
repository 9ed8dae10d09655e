#pragma once
// A running program on a new company with a second address group and a second catalogue
// group, and helpers that add addresses and catalogue items to a group.
#include "../editing/editing_fixture.h"

namespace liststest {

using morvane::dataset::Table;

struct Company : editingtest::Company {
    qint64 adsMain = 1, adsOther = 0, ussMain = 1, ussOther = 0;

    Company() {
        Table& ads = t("AdS");
        ads.insert();
        ads.setValue("Nazov", "Ostatní");
        ads.post();
        adsOther = ads.lastAutoInc();
        Table& uss = t("UsS");
        uss.insert();
        uss.setValue("Popis", "Služby");
        uss.post();
        ussOther = uss.lastAutoInc();
    }

    qint64 address(qint64 group, const QString& name, const QVariantMap& more = {}) {
        Table& adr = t("Adr");
        if (adr.master()) throw std::logic_error("add addresses while the address book is closed");
        adr.insert();
        adr.setValue("PCSk", group);
        adr.setValue("Nazov1", name);
        for (auto it = more.begin(); it != more.end(); ++it) adr.setValue(it.key(), it.value());
        adr.post();
        return adr.lastAutoInc();
    }

    qint64 item(qint64 group, const QString& popis, const char* cena) {
        Table& usp = t("UsP");
        usp.insert();
        usp.setValue("PCSk", group);
        usp.setValue("Popis", popis);
        usp.setValue("MJ", "ks");
        usp.setValue("Cena", editingtest::Amount(cena));
        usp.setValue("DPH", 2);
        usp.post();
        return usp.lastAutoInc();
    }

    qint64 priceOf(qint64 pc) { return t("UsP").lookup("PC", pc).value("Cena").toLongLong(); }
};

}  // namespace liststest
