#pragma once
// Departments, taxes, units and cashiers travel as tables: one record holds every entry of the
// table, written in one form and read in a longer one that adds the register's counters.
// Currencies and function texts are single records. Entries are encoded into and decoded from
// a Pole at a byte offset.
#include <cstdint>
#include <string>

namespace ecr {

class Pole;
struct EcrTypeRow;
struct RecordContext;

inline constexpr int kTaxWriteSlot = 12;
inline constexpr int kTaxReadSlot = 68;
inline constexpr int kUnitCount = 8;
inline constexpr int kUnitNameSize = 3;
inline constexpr int kCashierNameSize = 10;
inline constexpr int kFuncTextSize = 24;
inline constexpr int kTaxRateInvoice = 0xFFFF;   // the rate field of an invoice (no tax) slot

int DptCount(int32_t group);
int DptNameWidth(const EcrTypeRow& row);
inline int DptWriteSize(const EcrTypeRow& row) { return DptNameWidth(row) + 6; }
inline int DptReadSize(const EcrTypeRow& row) { return DptNameWidth(row) + 38; }
// Tax slots: 7 without FISCAL, 6 with FISCAL in Czech, 4 in fiscal other-language mode; the
// last is the register's own no-tax slot.
int TaxSlotCount(const RecordContext& ctx);
int NoTaxIndex(const RecordContext& ctx);
// Bytes of one cashier with its counters.
int CashierReadSize(const RecordContext& ctx);
int CurrencySize(const RecordContext& ctx);
int FuncTextRecordSize(const RecordContext& ctx);

// Writers put one host record's entry at `at`; readers set the heads of entry n (from 1).
void EncodeDptEntry(const RecordContext& ctx, Pole& pole, int at);
void DecodeDptEntry(const RecordContext& ctx, const Pole& pole, int at, int n);
// Throws CVexaIOExcept (error 371) for a Type the mode does not know; the name is written first.
void EncodeTaxEntry(const RecordContext& ctx, Pole& pole, int at);
// `forUpdate`: an invoice rate reads as "invoice", so that writing the entry back keeps it.
void DecodeTaxEntry(const RecordContext& ctx, const Pole& pole, int at, int n, bool forUpdate);
void EncodeUnitEntry(const RecordContext& ctx, Pole& pole, int at);
void DecodeUnitEntry(const RecordContext& ctx, const Pole& pole, int at, int n);
void DecodeCashier(const RecordContext& ctx, const Pole& pole, int at);

// The rate of the host's Value and Value_2 (Value x 10^Value_2).
double CurrencyRate(const RecordContext& ctx);
// Writes the fields whose heads the record holds (all of them outside fiscal other-language
// mode, where the record is the rate alone).
void EncodeCurrency(const RecordContext& ctx, Pole& pole);
void DecodeCurrency(const RecordContext& ctx, const Pole& pole);
// Whether a fiscal other-language currency send lacks a field (then the register's record is
// read first).
bool CurrencyNeedsCurrentRecord(const RecordContext& ctx);

void EncodeFuncText(const RecordContext& ctx, Pole& pole);
void DecodeFuncText(const RecordContext& ctx, const Pole& pole);

}  // namespace ecr
