#pragma once
// A register library that records every call the sale makes, in order, and fails the calls it
// is told to fail with a code whose text it knows. Lets a test state the exact road of a sale.
#include <QMap>
#include <QString>
#include <QStringList>

#include "app/core/sale/ecr_calls.h"

namespace saletest {

class RecordingEcr : public morvane::sale::EcrCalls {
public:
    QStringList calls;
    // Call text (as recorded) -> error code the call fails with.
    QMap<QString, int> failures;
    int aborts = 0;
    // The lines the register's journal hands out, one per Receive after an action on JOURNAL.
    QStringList journal;

    static QString TextOf(int code) { return QStringLiteral("%1: chyba %1").arg(code); }

    int ConfigSet(const QString& name, const QString& value) override {
        return Result(QStringLiteral("ConfigSet %1=%2").arg(name, value));
    }
    int Action(const QString& action, int type) override {
        return Result(QStringLiteral("Action %1 %2").arg(action).arg(type));
    }
    void HeadRemoveAll() override { calls << QStringLiteral("HeadRemoveAll"); }
    void HeadAdd(const QString& heads) override { calls << QStringLiteral("HeadAdd ") + heads; }
    void DataAdd(const QString& value) override { calls << QStringLiteral("DataAdd ") + value; }
    int Send() override { return Result(QStringLiteral("Send #%1").arg(++sends_)); }
    int Close() override { return Result(QStringLiteral("Close")); }
    int ErrorCode() override { return lastError_; }
    QString ErrorText(int code) override {
        calls << QStringLiteral("ErrorText %1").arg(code);
        return TextOf(code);
    }
    void Abort() override { ++aborts; }
    int Receive() override {
        const int result = Result(QStringLiteral("Receive"));
        if (result != 1) return 0;
        if (next_ >= journal.size()) return 0;   // the end of the data, without an error
        current_ = journal[next_++];
        return 1;
    }
    QString DataGet(int index) override { return index == 0 ? current_ : QString(); }

private:
    int Result(const QString& call) {
        calls << call;
        if (call.startsWith(QStringLiteral("Action"))) next_ = 0;
        const auto f = failures.find(call);
        if (f == failures.end()) {
            lastError_ = 0;   // as the library: a call that succeeds leaves no error
            return 1;
        }
        lastError_ = f.value();
        return 0;
    }
    int sends_ = 0;
    int lastError_ = 0;
    qsizetype next_ = 0;
    QString current_;
};

}  // namespace saletest
