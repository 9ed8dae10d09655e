#include "devices/component_register/online_receipt.h"

#include <algorithm>
#include <cstdint>

#include "devices/component_register/amounts.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"

namespace emu::component {

using namespace kelvox;

namespace {

// Largest quantity and amount a receipt line may carry.
constexpr int64_t kMostQuantity = 99999999;     // 99999.999
constexpr int64_t kMostAmount = 9999999999;     // 99999999.99
constexpr size_t kLineWidth = 40;

std::string Param(const std::vector<std::string>& p, size_t i) { return i < p.size() ? p[i] : std::string(); }

char TaxLetter(int group) { return group >= 1 && group <= kTaxGroups ? static_cast<char>('A' + group - 1) : '\0'; }

// "1".."7" or "A".."G" (either case); 0 when neither.
int TaxGroupOf(const std::string& text) {
    if (text.size() != 1) return 0;
    const char c = text[0];
    if (c >= '1' && c <= '0' + kTaxGroups) return c - '0';
    if (c >= 'A' && c < 'A' + kTaxGroups) return c - 'A' + 1;
    if (c >= 'a' && c < 'a' + kTaxGroups) return c - 'a' + 1;
    return 0;
}

std::string Line(const std::string& left, const std::string& right) {
    std::string line = left;
    const size_t room = kLineWidth > right.size() + 1 ? kLineWidth - right.size() : 1;
    if (line.size() < room) line.append(room - line.size(), ' ');
    else line += ' ';
    return line + right;
}

std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + XmlEscape(value) + "\"";
}

}  // namespace

std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c; break;
        }
    }
    return out;
}

int32_t OnlineReceipt::Open(bool training) {
    if (open_) return kStatusReceiptOpen;
    Reset();
    open_ = true;
    training_ = training;
    return kStatusOk;
}

void OnlineReceipt::Reset() {
    open_ = training_ = subtotal_ = false;
    items_.clear();
    adjustments_.clear();
    payments_.clear();
    reference_.clear();
}

int64_t OnlineReceipt::Total() const {
    int64_t total = 0;
    for (const auto& item : items_)
        if (!item.voided) total += item.amount;
    for (const auto& adjustment : adjustments_) total += adjustment.amount;
    return total;
}

int64_t OnlineReceipt::PaidSoFar() const {
    int64_t paid = 0;
    for (const auto& payment : payments_) paid += payment.amount;
    return paid;
}

int32_t OnlineReceipt::Command(const std::string& code, const std::vector<std::string>& p,
                               const ReceiptContext& context, bool& finished) {
    finished = false;
    if (!open_) return kStatusNoReceipt;
    // Only a payment may follow a payment: the receipt is being settled.
    if (!payments_.empty() && code != "PV" && code != "VR") return kStatusReceiptOpen;
    const bool subtotal = subtotal_;
    subtotal_ = false;
    if (code == "DB") return AddItem(Item::Sale, true, false, p, context);
    if (code == "SC") return AddItem(Item::Sale, false, true, p, context);
    if (code == "SI") return AddItem(Item::Sale, false, false, p, context);
    if (code == "RD") return AddItem(Item::Refund, true, false, p, context);
    if (code == "RC") return AddItem(Item::Refund, false, true, p, context);
    if (code == "RI") return AddItem(Item::Refund, false, false, p, context);
    if (code == "INV") return AddInvoice(false, p);
    if (code == "RIN") return AddInvoice(true, p);
    if (code == "PV") return Pay(p, context, finished);
    if (code == "ST") {
        subtotal_ = true;
        return kStatusOk;
    }
    if (code == "RN") {
        reference_ = Param(p, 0);
        return kStatusOk;
    }
    if (code == "DV" || code == "VI") {
        int64_t wanted = 0;
        if (code == "VI" && (!ParseAmount(Param(p, 0), 0, wanted) || wanted <= 0 || wanted > INT32_MAX))
            return kStatusNoSuchPlu;
        const int32_t plu = static_cast<int32_t>(wanted);
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            if (it->voided || (code == "VI" && it->plu != plu)) continue;
            it->voided = true;
            return kStatusOk;
        }
        return code == "VI" ? kStatusNoSuchPlu : kStatusNoReceipt;
    }
    if (code.size() == 2 && (code[0] == '+' || code[0] == '-') && (code[1] == 'V' || code[1] == '%')) {
        if (!subtotal && items_.empty()) return kStatusNoReceipt;
        subtotal_ = subtotal;
        const int32_t status = Adjust(code[0] == '-', code[1] == '%', Param(p, 0));
        subtotal_ = false;
        return status;
    }
    if (code == "VR") return kStatusOk;   // the register closes the receipt as voided
    if (code == "PD") return Empty() ? kStatusOk : kStatusReceiptOpen;
    return kStatusUnknownCommand;
}

int32_t OnlineReceipt::AddItem(Item::Kind kind, bool byPlu, bool container, const std::vector<std::string>& p,
                               const ReceiptContext& context) {
    Item item;
    item.kind = kind;
    item.container = container;
    size_t next = 0;
    std::string priceText;
    if (byPlu) {
        int64_t plu = 0;
        if (!ParseAmount(Param(p, 0), 0, plu, context.decimal) || plu <= 0 || plu > INT32_MAX) return kStatusNoSuchPlu;
        const auto info = context.findPlu ? context.findPlu(static_cast<int32_t>(plu)) : std::nullopt;
        if (!info) return kStatusNoSuchPlu;
        item.plu = static_cast<int32_t>(plu);
        item.name = info->name;
        item.unitPrice = info->price;
        item.taxGroup = info->taxGroup;
        priceText = Param(p, 1);
        next = 2;
    } else {
        item.name = Param(p, 0);
        priceText = Param(p, 1);
        item.taxGroup = Param(p, 2).empty() ? 1 : TaxGroupOf(Param(p, 2));
        if (item.taxGroup == 0) return kStatusBadValue;
        next = 3;
        if (priceText.empty()) return kStatusPriceRange;
    }
    if (!priceText.empty() && (!ParseAmount(priceText, 2, item.unitPrice, context.decimal) || item.unitPrice < 0 ||
                               item.unitPrice > kMostAmount))
        return kStatusPriceRange;
    item.first = Param(p, next).empty() ? "1" : Param(p, next);
    item.op = Param(p, next + 1);
    item.second = Param(p, next + 2);
    int64_t first = 0, second = 1000;
    if (!ParseAmount(item.first, 3, first, context.decimal)) return kStatusQuantityRange;
    if (!item.op.empty() && (!ParseAmount(item.second, 3, second, context.decimal))) return kStatusQuantityRange;
    if (item.op.empty() || item.op == "*") item.quantity = MulDivRound(first, second, 1000);
    else if (item.op == "/") item.quantity = second > 0 ? MulDivRound(first, 1000, second) : 0;
    else return kStatusQuantityRange;
    if (item.quantity <= 0 || item.quantity > kMostQuantity) return kStatusQuantityRange;
    item.amount = MulDivRound(item.unitPrice, item.quantity, 1000);
    if (item.amount > kMostAmount) return kStatusPriceRange;
    if (kind == Item::Refund) item.amount = -item.amount;
    items_.push_back(std::move(item));
    return kStatusOk;
}

int32_t OnlineReceipt::AddInvoice(bool refund, const std::vector<std::string>& p) {
    Item item;
    item.kind = refund ? Item::InvoiceRefund : Item::Invoice;
    item.name = Param(p, 0);
    if (!ParseAmount(Param(p, 1), 2, item.unitPrice) || item.unitPrice <= 0 || item.unitPrice > kMostAmount)
        return kStatusPriceRange;
    item.amount = refund ? -item.unitPrice : item.unitPrice;
    item.first = "1";
    items_.push_back(std::move(item));
    return kStatusOk;
}

int32_t OnlineReceipt::Adjust(bool discount, bool percent, const std::string& valueText) {
    Adjustment adjustment;
    adjustment.discount = discount;
    adjustment.percent = percent;
    if (!ParseAmount(valueText, 2, adjustment.value) || adjustment.value <= 0 ||
        (percent && adjustment.value > 10000) || adjustment.value > kMostAmount)
        return kStatusPriceRange;
    int64_t base = 0;
    if (subtotal_) {
        base = Total();
        adjustment.subtotal = base;
    } else {
        auto last = std::find_if(items_.rbegin(), items_.rend(), [](const Item& i) { return !i.voided; });
        if (last == items_.rend()) return kStatusNoReceipt;
        adjustment.item = static_cast<int>(items_.rend() - last) - 1;
        base = last->amount;
    }
    const int64_t magnitude = percent ? MulDivRound(base < 0 ? -base : base, adjustment.value, 10000) : adjustment.value;
    adjustment.amount = discount ? -magnitude : magnitude;
    if (discount && magnitude > (base < 0 ? -base : base)) return kStatusPriceRange;
    adjustments_.push_back(adjustment);
    return kStatusOk;
}

int32_t OnlineReceipt::Pay(const std::vector<std::string>& p, const ReceiptContext& context, bool& finished) {
    if (items_.empty() || Paid()) return kStatusPaidRange;
    Payment payment;
    payment.kind = Param(p, 1).empty() ? "cash" : Param(p, 1);
    if (payment.kind != "cash" && payment.kind != "cheque" && payment.kind != "credit") return kStatusPaymentType;
    const std::string currency = Param(p, 2).empty() ? "national" : Param(p, 2);
    if (currency != "national" && currency != "foreign") return kStatusCurrency;
    payment.national = currency == "national";
    const int64_t total = Total();
    const int64_t due = total - PaidSoFar();
    if (Param(p, 0).empty()) {
        payment.amount = due;
    } else {
        int64_t given = 0;
        if (!ParseAmount(Param(p, 0), 2, given, context.decimal) || given <= 0 || given > kMostAmount)
            return kStatusPaidRange;
        if (payment.national) {
            payment.amount = total < 0 ? -given : given;
        } else {
            payment.foreign = given;
            payment.amount = MulDivRound(given, context.foreignRate, 1000000);
            if (total < 0) payment.amount = -payment.amount;
        }
    }
    // Only cash gives change; a card or cheque pays at most what is due.
    const bool over = total >= 0 ? payment.amount > due : payment.amount < due;
    if (over && payment.kind != "cash") return kStatusPaidRange;
    payments_.push_back(payment);
    finished = total >= 0 ? PaidSoFar() >= total : PaidSoFar() <= total;
    return kStatusOk;
}

ClosedReceipt OnlineReceipt::Close(bool voided, const ReceiptStamp& stamp, const ReceiptContext& context,
                                   Counters& counters) {
    ClosedReceipt out;
    const char d = context.decimal;
    auto money = [d](int64_t v) { return FormatAmount(v, 2, d); };
    const int64_t total = Total();
    const int64_t paid = PaidSoFar();
    bool invoice = false;
    for (const auto& item : items_) invoice = invoice || item.kind == Item::Invoice || item.kind == Item::InvoiceRefund;

    // Taxes by group, from the items after their own adjustments; subtotal adjustments are
    // spread over the groups in proportion.
    int64_t grossByTax[kTaxGroups + 1] = {};
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].voided) continue;
        int64_t amount = items_[i].amount;
        for (const auto& a : adjustments_)
            if (a.item == static_cast<int>(i)) amount += a.amount;
        grossByTax[items_[i].taxGroup] += amount;
    }
    int64_t itemTotal = 0;
    for (int g = 0; g <= kTaxGroups; ++g) itemTotal += grossByTax[g];
    const int64_t spread = total - itemTotal;
    if (spread != 0 && itemTotal != 0) {
        int64_t left = spread;
        int last = 0;
        for (int g = 0; g <= kTaxGroups; ++g) {
            if (grossByTax[g] == 0) continue;
            const int64_t share = MulDivRound(spread, grossByTax[g], itemTotal);
            grossByTax[g] += share;
            left -= share;
            last = g;
        }
        grossByTax[last] += left;
    }
    int64_t taxByTax[kTaxGroups + 1] = {};
    int64_t taxTotal = 0;
    for (int g = 1; g <= kTaxGroups; ++g) {
        taxByTax[g] = MulDivRound(grossByTax[g], context.rates[g], 10000 + context.rates[g]);
        taxTotal += taxByTax[g];
    }

    // The printed receipt.
    const std::string title = std::string(training_ ? "TRAINING " : "") + (voided ? "VOIDED " : "") + "RECEIPT " +
                              std::to_string(stamp.number);
    out.journal.push_back(title);
    for (const auto& item : items_) {
        std::string label = item.name;
        switch (item.kind) {
            case Item::Sale: label = (item.container ? "PACK " : "") + item.name; break;
            case Item::Refund: label = "REFUND " + item.name; break;
            case Item::Invoice: label = "INVOICE " + item.name; break;
            case Item::InvoiceRefund: label = "INVOICE REFUND " + item.name; break;
        }
        if (item.quantity != 1000 && item.kind != Item::Invoice && item.kind != Item::InvoiceRefund)
            out.journal.push_back("  " + FormatAmount(item.quantity, 3, d) + " x " + money(item.unitPrice));
        out.journal.push_back(Line(label, money(item.amount) + (TaxLetter(item.taxGroup) ? std::string(" ") + TaxLetter(item.taxGroup) : "")));
        if (item.voided) out.journal.push_back(Line("VOID " + item.name, money(-item.amount)));
    }
    for (const auto& a : adjustments_)
        out.journal.push_back(Line(a.discount ? "DISCOUNT" : "SURCHARGE", money(a.amount)));
    if (!reference_.empty()) out.journal.push_back("REFERENCE " + reference_);
    out.journal.push_back(Line("TOTAL", money(total)));
    for (const auto& payment : payments_) {
        const std::string kind = payment.kind == "cash" ? "CASH" : payment.kind == "cheque" ? "CHEQUE" : "CARD";
        out.journal.push_back(Line(payment.national ? kind : kind + " FOREIGN " + money(payment.foreign), money(payment.amount)));
    }
    if (!voided && paid != total) out.journal.push_back(Line("CHANGE", money(paid - total)));
    for (int g = 1; g <= kTaxGroups; ++g)
        if (grossByTax[g] != 0)
            out.journal.push_back(Line(std::string("TAX ") + TaxLetter(g) + " " + FormatAmount(context.rates[g], 2, d) + " %",
                                       money(taxByTax[g])));
    out.journal.push_back(stamp.date + " " + stamp.time + "  REGISTER " + std::to_string(stamp.ecrNumber));
    out.journal.push_back("=== END");

    // The sales journal.
    const char* kinds[] = {"sale", "return", "invoice"};
    const char* kind = invoice ? kinds[2] : total < 0 ? kinds[1] : kinds[0];
    out.translog.push_back(std::string("<document document_type=\"") + kind + (training_ ? "_training" : "_registration") + "\">");
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const bool refund = item.kind == Item::Refund || item.kind == Item::InvoiceRefund;
        std::string element = "<sale_item";
        element += Attribute("item_id", std::to_string(item.plu));
        element += Attribute("plu_name", item.name);
        element += Attribute("unit_price", money(item.unitPrice));
        element += Attribute("price", money(item.amount));
        element += Attribute("first_quantity", FormatAmount(item.op.empty() ? item.quantity : [&] {
            int64_t f = 0;
            ParseAmount(item.first, 3, f, d);
            return f;
        }(), 3, d));
        element += Attribute("quantity_operator", item.op.empty() ? "*" : item.op);
        element += Attribute("second_quantity", [&] {
            int64_t s = 1000;
            if (!item.op.empty()) ParseAmount(item.second, 3, s, d);
            return FormatAmount(s, 3, d);
        }());
        element += Attribute("tax_rate", FormatAmount(context.rates[item.taxGroup], 2, d));
        element += Attribute("tax_identifier", TaxLetter(item.taxGroup) ? std::string(1, TaxLetter(item.taxGroup)) : "");
        element += Attribute("container_item", item.container ? "1" : "0");
        element += Attribute("description_item", "0");
        element += Attribute("refund_item", refund ? "1" : "0");
        element += Attribute("linked_item", "0");
        element += Attribute("void_item", item.voided ? "1" : "0");
        out.translog.push_back(element + "/>");
        for (const auto& a : adjustments_) {
            if (a.item != static_cast<int>(i)) continue;
            out.translog.push_back("<item_adjustment" + Attribute("item_id", std::to_string(item.plu)) +
                                   Attribute("adjustment_type", a.discount ? "discount" : "surcharge") +
                                   Attribute("percent_modification", a.percent ? money(a.value) : "0") +
                                   Attribute("modification_value", money(a.amount)) + Attribute("void_item", "0") + "/>");
        }
    }
    for (const auto& a : adjustments_) {
        if (a.item >= 0) continue;
        out.translog.push_back("<sbtl_adjustment" + Attribute("item_id", "0") +
                               Attribute("adjustment_type", a.discount ? "discount" : "surcharge") +
                               Attribute("percent_modification", a.percent ? money(a.value) : "0") +
                               Attribute("sbtl_value", money(a.subtotal)) + Attribute("modification_value", money(a.amount)) +
                               Attribute("void_item", "0") + "/>");
    }
    for (const auto& payment : payments_) {
        const std::string type = payment.kind == "cash" ? "CASH" : payment.kind == "cheque" ? "CHECK" : "CARD";
        out.translog.push_back("<payment" + Attribute("currency_type", payment.national ? "national" : "foreign") +
                               Attribute("payment_type", type) +
                               Attribute("national_currency_value", money(payment.amount)) +
                               Attribute("foreign_currency_value", money(payment.foreign)) +
                               Attribute("exchange_rate", payment.national ? "1" : FormatAmount(context.foreignRate, 6, d)) + "/>");
    }
    out.translog.push_back("<total_sum" + Attribute("gross", money(total)) + Attribute("tax", money(taxTotal)) +
                           Attribute("rounding", money(0)) + "/>");
    for (int g = 1; g <= kTaxGroups; ++g)
        if (grossByTax[g] != 0)
            out.translog.push_back("<tax_item" + Attribute("tax_identifier", std::string(1, TaxLetter(g))) +
                                   Attribute("tax_rate", FormatAmount(context.rates[g], 2, d)) +
                                   Attribute("tax_gross", money(grossByTax[g])) + Attribute("tax_value", money(taxByTax[g])) +
                                   "/>");
    if (!reference_.empty())
        out.translog.push_back("<reference_number" + Attribute("document_reference_number", reference_) + "/>");
    out.translog.push_back("<receipt_id" + Attribute("ecr_number", std::to_string(stamp.ecrNumber)) +
                           Attribute("receipt_number", std::to_string(stamp.number)) +
                           Attribute("operator_name", stamp.operatorName) + "/>");
    out.translog.push_back("<end_date_time" + Attribute("date", stamp.date) + Attribute("time", stamp.time) + "/>");
    if (voided) out.translog.push_back("<receiptvoid/>");
    out.translog.push_back("</document>");

    // The counters: training receipts count nowhere.
    counters.receiptNumber = stamp.number;
    if (!training_) {
        for (Totals* t : {&counters.day, &counters.month}) {
            if (voided) {
                ++t->voidedCount;
                t->voidedAmount += total;
                continue;
            }
            ++t->receipts;
            t->gross += total;
            for (int g = 0; g <= kTaxGroups; ++g) {
                t->grossByTax[g] += grossByTax[g];
                t->taxByTax[g] += taxByTax[g];
            }
            for (const auto& item : items_) {
                if (item.voided) {
                    ++t->itemVoidCount;
                    t->itemVoidAmount += item.amount;
                } else if (item.kind == Item::Refund || item.kind == Item::InvoiceRefund) {
                    ++t->refundCount;
                    t->refundAmount += item.amount;
                }
                if (!item.voided && (item.kind == Item::Invoice || item.kind == Item::InvoiceRefund)) {
                    ++t->invoiceCount;
                    t->invoiceAmount += item.amount;
                }
            }
            for (const auto& a : adjustments_) {
                if (a.discount) {
                    ++t->discountCount;
                    t->discountAmount += a.amount;
                } else {
                    ++t->surchargeCount;
                    t->surchargeAmount += a.amount;
                }
            }
            for (const auto& payment : payments_) {
                const int64_t amount = payment.kind == "cash" ? payment.amount - (paid - total) : payment.amount;
                if (payment.kind == "cash") ++t->cashCount, t->cashAmount += amount;
                else if (payment.kind == "cheque") ++t->checkCount, t->checkAmount += amount;
                else ++t->creditCount, t->creditAmount += amount;
            }
        }
        if (!voided) {
            for (const auto& item : items_) {
                if (item.voided) continue;
                if (item.plu > 0)
                    out.sold.push_back({item.plu, item.kind == Item::Refund ? -item.quantity : item.quantity, item.amount});
                if (item.amount >= 0) counters.grandTotal += item.amount;
                else counters.negativeTotal += item.amount;
            }
            int64_t cash = 0;
            for (const auto& payment : payments_) {
                if (payment.kind == "cash") cash += payment.amount;
                else if (payment.kind == "cheque") counters.drawer.check += payment.amount;
                else counters.drawer.credit += payment.amount;
            }
            cash -= paid - total;
            counters.drawer.cash += cash;
            if (cash >= 0) {
                ++counters.drawer.cashPaymentCount;
                counters.drawer.cashPaymentAmount += cash;
            } else {
                ++counters.drawer.cashRefundCount;
                counters.drawer.cashRefundAmount -= cash;
            }
        }
    }
    Reset();
    return out;
}

}  // namespace emu::component
