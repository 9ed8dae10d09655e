#pragma once
// The online receipt of an emulated component-family register: sale commands add items,
// adjustments and payments; a payment that covers the total finishes the receipt, which is
// then printed into the journal, written to the sales journal as XML elements and counted.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/component_register/counters.h"

namespace emu::component {

struct PluInfo {
    std::string name;
    int64_t price = 0;      // hundredths
    int taxGroup = 1;
};

// What a receipt needs of the register around it.
struct ReceiptContext {
    char decimal = '.';
    int64_t rates[kTaxGroups + 1] = {};   // hundredths of a per cent, by tax group
    int64_t foreignRate = 1000000;        // national units for one foreign unit, in millionths
    std::function<std::optional<PluInfo>(int32_t)> findPlu;
};

// A finished (or voided) receipt as the register prints and stores it.
struct ClosedReceipt {
    std::vector<std::string> journal;    // printed lines
    std::vector<std::string> translog;   // one XML element a line
    struct Sold {
        int32_t plu;
        int64_t quantity;   // thousandths, negative for refunds
        int64_t amount;     // hundredths
    };
    std::vector<Sold> sold;              // PLU lines of a counted receipt
};

struct ReceiptStamp {
    int32_t number = 0;
    int32_t ecrNumber = 1;
    std::string operatorName;
    std::string date;   // "DD.MM.YYYY"
    std::string time;   // "HH:MM"
};

class OnlineReceipt {
public:
    bool IsOpen() const { return open_; }
    bool Training() const { return training_; }
    bool Empty() const { return items_.empty() && payments_.empty(); }
    // The payments cover the total: the receipt waits for its close to be printed.
    bool Paid() const { return open_ && !items_.empty() && (Total() >= 0 ? PaidSoFar() >= Total() : PaidSoFar() <= Total()); }

    // kStatusOk, or kStatusReceiptOpen.
    int32_t Open(bool training);
    // One sale command: a status; `finished` tells that the payments now cover the total.
    int32_t Command(const std::string& code, const std::vector<std::string>& parameters, const ReceiptContext& context,
                    bool& finished);
    // Closes the receipt: paid (voided = false) or cancelled. Counts it (training receipts
    // only get their number) and gives the printed and XML forms.
    ClosedReceipt Close(bool voided, const ReceiptStamp& stamp, const ReceiptContext& context, Counters& counters);
    void Reset();

private:
    struct Item {
        enum Kind { Sale, Refund, Invoice, InvoiceRefund } kind = Sale;
        int32_t plu = 0;
        std::string name;
        int64_t unitPrice = 0;   // hundredths
        std::string first, op, second;
        int64_t quantity = 1000;  // thousandths
        int64_t amount = 0;       // hundredths, negative for refunds
        int taxGroup = 0;
        bool container = false;
        bool voided = false;
    };
    struct Adjustment {
        int item = -1;          // index of the item, -1 for the subtotal
        bool discount = false;
        bool percent = false;
        int64_t value = 0;      // hundredths (of money or of a per cent)
        int64_t amount = 0;     // what it changed, signed
        int64_t subtotal = 0;   // the subtotal it was taken on
    };
    struct Payment {
        std::string kind;       // cash, cheque, credit
        bool national = true;
        int64_t amount = 0;     // national hundredths
        int64_t foreign = 0;    // foreign hundredths
    };

    int32_t AddItem(Item::Kind kind, bool byPlu, bool container, const std::vector<std::string>& p,
                    const ReceiptContext& context);
    int32_t AddInvoice(bool refund, const std::vector<std::string>& p);
    int32_t Adjust(bool discount, bool percent, const std::string& value);
    int32_t Pay(const std::vector<std::string>& p, const ReceiptContext& context, bool& finished);
    int64_t Total() const;
    int64_t PaidSoFar() const;

    bool open_ = false;
    bool training_ = false;
    bool subtotal_ = false;
    std::vector<Item> items_;
    std::vector<Adjustment> adjustments_;
    std::vector<Payment> payments_;
    std::string reference_;
};

// Attribute values in the sales journal: the five characters XML reserves become entities.
std::string XmlEscape(const std::string& text);

}  // namespace emu::component
