/*
 * Turns receipt records, one XML tag per call, into header fields and section lines of a host
 * receipt. ParseReceiptElement splits the record with XmlParseTag, finds the element's row in
 * kElements and peels off its attributes with XmlParseAttribute. A converter made for that one
 * record may rewrite or hold back attributes, and afterwards supplies fields derived from them.
 * What has to last between records sits in builder_: an opening document tag begins the receipt
 * and the closing one ends it, so other elements belong between the two.
 */
#include "ecr/component/component_xml.h"

#include <string_view>

#include "ecr/component/component_lists.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/conversions.h"

namespace ecr {

// Each entry is a section digit, an underscore and a field name. The digit is the same number as
// ElementDef::section, so 0 marks header fields and 1 to 4 the line sections.
const char* const kDefaultReceiptFields =
    "0_ECRType;0_ReceiptType;0_Receipt_num;0_Cashier_id;0_Cashier;0_Contract_id;0_Purchase_value;0_tax_total;"
    "0_Difference;0_DateFinish;"
    "1_SaleType;1_item_id;1_Name;1_first_quantity;1_quantity_operator;1_second_quantity;1_Quantity;1_Prg_price;"
    "1_Total_Price;1_tax_rate;1_TAX_id;1_Pack;1_linked_item;"
    "2_TAX_id;2_tValue;2_Brutto;2_TAX;"
    "3_PayType;3_CurrencyType;3_Value;3_NationalValue;3_Rate;3_Rate2;"
    "4_item_id;4_adjustment_type;4_percent_modification;4_sbtl_value;4_modification_value;4_void_item;"
    "4_adjustment_mode;";

namespace {

// Order matters: the position of a name here is its Element value and its row in kElements, so a
// new element must be inserted at the same place in all three.
constexpr const char* kElementList =
    "document;sale_item;item_adjustment;receiptvoid;sbtl_adjustment;payment;loan;total_sum;tax_item;"
    "reference_number;end_date_time;receipt_id";

enum Element {
    kDocument = 0, kSaleItem, kItemAdjustment, kReceiptVoid, kSbtlAdjustment, kPayment, kLoan, kTotalSum,
    kTaxItem, kReferenceNumber, kEndDateTime, kReceiptId, kElementCount
};

// The attribute lists of the elements with a converter: a converter knows an attribute by its
// position in the list, named below from the list itself.
constexpr const char* kSaleItemAttributes =
    "item_id;plu_name;unit_price;price;first_quantity;quantity_operator;second_quantity;tax_rate;tax_identifier;"
    "container_item;description_item;refund_item;linked_item;void_item";
constexpr const char* kPaymentAttributes =
    "currency_type;payment_type;national_currency_value;foreign_currency_value;exchange_rate";
constexpr const char* kTaxItemAttributes = "tax_identifier;tax_rate;tax_gross;tax_value";
constexpr const char* kDateTimeAttributes = "date;time";
constexpr const char* kDocumentAttributes = "document_type";

// The position of `name` in the ';'-separated `list`; a name the list lacks does not compile.
consteval int Position(std::string_view list, std::string_view name) {
    int position = 0;
    for (size_t start = 0;; ++position) {
        const size_t end = list.find(';', start);
        // For the last name end is npos, and the huge length that results is cut by substr to the
        // rest of the list.
        if (list.substr(start, end - start) == name) return position;
        if (end == std::string_view::npos) throw "attribute not in the list";
        start = end + 1;
    }
}

enum class Converter { None, SaleItem, ItemAdjustment, SbtlAdjustment, Payment, TaxLetter, DateTime };

// One row per Element. attributes and hostFields run in parallel: the attribute at position n is
// stored under the host field at position n. An empty host name means the attribute is not stored
// directly, as with description_item at position 10 of the sale item, which goes into SaleType
// instead.
struct ElementDef {
    int section;              // 1..4, or 0: the header
    const char* attributes;
    const char* hostFields;
    Converter converter;
    bool emits;               // makes a line of its section
};

// Rows are indexed by Element. The receiptvoid row is a placeholder, since the parser returns
// before reading it, but without it the later rows would shift by one.
constexpr ElementDef kElements[kElementCount] = {
    {0, kDocumentAttributes, "", Converter::None, false},
    {1, kSaleItemAttributes,
     "item_id;Name;Prg_price;Total_Price;first_quantity;quantity_operator;second_quantity;tax_rate;TAX_id;Pack;;;"
     "linked_item;",
     Converter::SaleItem, true},
    {4, "item_id;adjustment_type;percent_modification;modification_value;void_item",
     "item_id;adjustment_type;percent_modification;modification_value;void_item", Converter::ItemAdjustment, true},
    {0, "", "", Converter::None, false},
    {4, "item_id;adjustment_type;percent_modification;sbtl_value;modification_value;void_item",
     "item_id;adjustment_type;percent_modification;sbtl_value;modification_value;void_item",
     Converter::SbtlAdjustment, true},
    {3, kPaymentAttributes, "CurrencyType;PayType;;;Rate", Converter::Payment, true},
    {3, kPaymentAttributes, "CurrencyType;PayType;;;Rate", Converter::Payment, true},
    {0, "gross;tax;rounding", "Purchase_value;tax_total;Difference", Converter::None, false},
    {2, kTaxItemAttributes, "TAX_id;tValue;Brutto;TAX", Converter::TaxLetter, true},
    {0, "document_reference_number", "Contract_id", Converter::None, false},
    {0, kDateTimeAttributes, "", Converter::DateTime, false},
    {0, "ecr_number;receipt_number;operator_name", "Cash_num;Receipt_num;Cashier", Converter::None, false},
};

constexpr const char* kDocumentTypes =
    "sale_registration;sale_training;return_registration;return_training;loan_registration;loan_training;"
    "invoice_registration;invoice_training";
// Parallel to kDocumentTypes: "return_registration" is at position 2 there and so becomes receipt
// type 16.
constexpr const char* kReceiptTypes = "0;2;16;17;3;19;5;6";

// Returns null for elements whose attributes are copied unchanged, so the caller has to test the
// pointer. A fresh converter per record keeps values of one line from leaking into the next.
std::unique_ptr<CReceiptAttrConverter> MakeConverter(Converter kind, char decimal) {
    switch (kind) {
        case Converter::SaleItem: return std::make_unique<CSaleItemConverter>(decimal);
        case Converter::ItemAdjustment: return std::make_unique<CAdjustmentConverter>(CAdjustmentConverter::kItemMode);
        case Converter::SbtlAdjustment: return std::make_unique<CAdjustmentConverter>(CAdjustmentConverter::kSubtotalMode);
        case Converter::Payment: return std::make_unique<CPaymentConverter>();
        case Converter::TaxLetter: return std::make_unique<CTaxLetterConverter>();
        case Converter::DateTime: return std::make_unique<CDateTimeConverter>();
        case Converter::None: break;
    }
    return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void TrimRight(std::string& text) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
}

void Trim(std::string& text) {
    TrimRight(text);
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    text.erase(0, start);
}

// The search resumes behind the inserted text, so a replacement is not itself replaced again:
// "&amp;amp;" becomes "&amp;" in one pass. `from` must not be empty, or the loop would never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

bool XmlCheckName(const std::string& name) {
    if (name.empty()) return false;
    // Compared as an unsigned byte: a Windows-1250 letter above 0x7F is not a name start either.
    const unsigned char first = static_cast<unsigned char>(name[0]);
    // The range covers the lower-case letters, the underscore and a few other signs such as '['.
    // Names that start with a digit, a capital letter or '/' are refused.
    return first >= 0x5B && first <= 0x7F;
}

// Sorts a record into opening, closing or empty tag and cuts off the name at the first space.
// "<payment />" gives kXmlEmpty, the name "payment" and no attributes. The outputs are reset at
// the start, but a false result from the final name check leaves them filled, so callers must go
// by the return value.
bool XmlParseTag(const std::string& text, int& kind, std::string& name, std::string& attributes) {
    kind = kXmlNotATag;
    name.clear();
    attributes.clear();
    if (text.size() <= 2 || text.front() != '<' || text.back() != '>') return false;
    std::string inside = text.substr(1, text.size() - 2);
    TrimRight(inside);
    // front() and back() below need at least one character; a tag of blanks alone, such as "< >",
    // ends here.
    if (inside.empty()) return false;
    if (inside.front() == '/') {
        inside.erase(0, 1);
        kind = kXmlClosing;
    } else if (inside.back() == '/') {
        inside.pop_back();
        if (inside.empty()) return false;
        kind = kXmlEmpty;
    } else {
        kind = kXmlOpening;
    }
    TrimRight(inside);
    if (inside.empty()) return false;
    const auto blank = inside.find(' ');
    // A space directly after '<' or '/' would give an empty name.
    if (blank == 0) return false;
    name = inside.substr(0, blank);
    if (blank != std::string::npos) {
        attributes = inside.substr(blank + 1);
        Trim(attributes);
    }
    return XmlCheckName(name);
}

// Takes the first attribute off the front of `attributes` and leaves the rest for the next call.
// From a="1" b="2" it returns a and 1 and leaves b="2". On false none of the arguments has been
// changed.
bool XmlParseAttribute(std::string& attributes, std::string& name, std::string& value) {
    std::string text = attributes;
    Trim(text);
    // A value ends at a quote followed by a space, so the last attribute needs this added space to
    // be found. A quote inside a value does not end it unless a space follows.
    text += ' ';
    const auto equals = text.find("=\"");
    if (equals == std::string::npos) return false;
    const auto close = text.find("\" ", equals + 2);
    if (close == std::string::npos) return false;
    name = text.substr(0, equals);
    // Decoding has to wait until the value is cut out, otherwise a decoded &quot; could be taken
    // for the closing quote.
    value = XmlDecodeEntities(text.substr(equals + 2, close - equals - 2));
    attributes = text.substr(close + 1);
    Trim(attributes);
    return true;
}

std::string XmlDecodeEntities(std::string text) {
    // &amp; must stay last. Decoded earlier, it would turn "&amp;lt;" into "&lt;" and then into
    // "<", while the text meant is "&lt;".
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&nbsp;", "\xA0"}, {"&lt;", "<"},     {"&gt;", ">"},     {"&quot;", "\""},  {"&euro;", "\x80"},
        {"&sect;", "\xA7"}, {"&copy;", "\xA9"}, {"&reg;", "\xAE"}, {"&apos;", "'"},   {"&pound;", "\xA3"},
        {"&yen;", "\xA5"},  {"&amp;", "&"},
    };
    for (const auto& [entity, character] : kEntities) ReplaceAll(text, entity, character);
    return text;
}

// Maps a single letter a to y, in either case, to 1 to 25, so "C" gives "3". Other input,
// including a number or an empty value, comes back unchanged.
std::string TaxLetterNumber(const std::string& value) {
    if (value.size() != 1) return value;
    const char c = value[0];
    if (c >= 'a' && c <= 'y') return std::to_string(c - 'a' + 1);
    if (c >= 'A' && c <= 'Y') return std::to_string(c - 'A' + 1);
    return value;
}

namespace {

// The attributes the sale item converter takes or rewrites, and the fields it adds.
namespace sale_item {
constexpr int kFirstQuantity = Position(kSaleItemAttributes, "first_quantity");
constexpr int kQuantityOperator = Position(kSaleItemAttributes, "quantity_operator");
constexpr int kSecondQuantity = Position(kSaleItemAttributes, "second_quantity");
constexpr int kTaxIdentifier = Position(kSaleItemAttributes, "tax_identifier");
constexpr int kDescriptionItem = Position(kSaleItemAttributes, "description_item");
constexpr int kRefundItem = Position(kSaleItemAttributes, "refund_item");
constexpr int kVoidItem = Position(kSaleItemAttributes, "void_item");
// Field values are the n that GetField is called with. The parser counts up from 0 and stops at
// the first false, so the numbering must start at 0 and have no gaps.
enum Field { kSaleType, kQuantity };
}  // namespace sale_item

// The fields the adjustment converter adds; a subtotal adjustment gives its mode twice.
namespace adjustment {
enum Field { kMode, kSubtotalValue };
}  // namespace adjustment

namespace payment {
constexpr int kCurrencyType = Position(kPaymentAttributes, "currency_type");
constexpr int kPaymentType = Position(kPaymentAttributes, "payment_type");
constexpr int kNationalValue = Position(kPaymentAttributes, "national_currency_value");
constexpr int kForeignValue = Position(kPaymentAttributes, "foreign_currency_value");
enum Field { kValueField, kNationalValueField, kRate2Field };
}  // namespace payment

namespace tax_item {
constexpr int kTaxIdentifier = Position(kTaxItemAttributes, "tax_identifier");
}  // namespace tax_item

namespace date_time {
constexpr int kDate = Position(kDateTimeAttributes, "date");
constexpr int kTime = Position(kDateTimeAttributes, "time");
enum Field { kDateFinish };
}  // namespace date_time

}  // namespace

// True means the converter has kept the attribute and the parser must not store it. False lets the
// parser store `value`, possibly rewritten here, under its host field. The quantity parts are both
// remembered for GetField and stored.
bool CSaleItemConverter::SetAttribute(int index, std::string& value) {
    using namespace sale_item;
    switch (index) {
        case kFirstQuantity: first_ = value; return false;
        case kQuantityOperator: operator_ = value; return false;
        case kSecondQuantity: second_ = value; return false;
        case kTaxIdentifier: value = TaxLetterNumber(value); return false;
        case kDescriptionItem: description_ = ParseTruth(value); return true;
        case kRefundItem: refund_ = ParseTruth(value); return true;
        case kVoidItem: void_ = ParseTruth(value); return true;
        default: return false;
    }
}

bool CSaleItemConverter::GetField(int n, std::string& name, std::string& value) {
    using namespace sale_item;
    switch (n) {
        case kSaleType:
            name = "SaleType";
            value = std::to_string((description_ ? 9 : refund_ ? 2 : 0) + (void_ ? 16 : 0));
            return true;
        case kQuantity:
            name = "Quantity";
            value = ComputeQuantity(first_, second_, operator_, decimal_);
            return true;
        default: return false;
    }
}

bool CAdjustmentConverter::GetField(int n, std::string& name, std::string& value) {
    using namespace adjustment;
    // Both modes answer for n = 0 and n = 1. In item mode the second call gives an empty
    // sbtl_value, because item_adjustment has no such attribute while the two elements share
    // section 4.
    if (n == kMode || (n == kSubtotalValue && mode_ == kSubtotalMode)) {
        name = "adjustment_mode";
        value = mode_ == kItemMode ? "0" : "1";
        return true;
    }
    if (n == kSubtotalValue) {
        name = "sbtl_value";
        value.clear();
        return true;
    }
    return false;
}

bool CPaymentConverter::SetAttribute(int index, std::string& value) {
    using namespace payment;
    switch (index) {
        case kCurrencyType: {
            // Must be read before `value` is overwritten by its list position below, after which
            // the comparison would fail.
            national_ = value == "national";
            // The list is the register's own spelling; see the report of this family.
            if (const int at = IndexInList("national;foreigin", value); at >= 0) value = std::to_string(at);
            return false;
        }
        case kPaymentType:
            // CASH, CARD and CHECK become 0, 1 and 2; a text outside the list is passed on as it
            // came.
            if (const int at = IndexInList("CASH;CARD;CHECK", value); at >= 0) value = std::to_string(at);
            return false;
        case kNationalValue: nationalValue_ = value; return true;
        case kForeignValue: foreignValue_ = value; return true;
        default: return false;
    }
}

bool CPaymentConverter::GetField(int n, std::string& name, std::string& value) {
    using namespace payment;
    switch (n) {
        // The choice is made here and not in SetAttribute because the amounts may precede
        // currency_type in the tag. By the time GetField runs, all attributes have been seen.
        case kValueField: name = "Value"; value = national_ ? nationalValue_ : foreignValue_; return true;
        case kNationalValueField: name = "NationalValue"; value = nationalValue_; return true;
        case kRate2Field: name = "Rate2"; value = "0"; return true;
        default: return false;
    }
}

bool CTaxLetterConverter::SetAttribute(int index, std::string& value) {
    if (index == tax_item::kTaxIdentifier) value = TaxLetterNumber(value);
    return false;
}

bool CDateTimeConverter::SetAttribute(int index, std::string& value) {
    if (index == date_time::kDate) date_ = value;
    else if (index == date_time::kTime) time_ = value;
    else return false;
    return true;
}

bool CDateTimeConverter::GetField(int n, std::string& name, std::string& value) {
    if (n != date_time::kDateFinish) return false;
    name = "DateFinish";
    // Date and time are joined without a separator, in this order whichever comes first in the
    // tag.
    value = date_ + time_;
    return true;
}

// Always returns false so that callers can report and leave in one statement. With a name and
// value the context reads name="value" [record], otherwise it is the record alone.
bool CReceiptParser::XmlError(int32_t number, const std::string& text, const std::string* name,
                              const std::string* value) {
    std::string context;
    if (name) {
        context = *name;
        if (value) context += "=\"" + *value + "\"";
        context += " [" + text + "]";
    } else {
        context = text;
    }
    if (reporter_) reporter_(number, context);
    return false;
}

// Returns true when the record was taken and more may follow. False means either an error, which
// has gone through XmlError, or the normal end of the document, which is not reported.
bool CReceiptParser::ParseReceiptElement(const std::string& record, int32_t ecrType, char decimal) {
    int kind = kXmlNotATag;
    std::string name, attributes;
    if (!XmlParseTag(record, kind, name, attributes)) return XmlError(kErrUnknownRecord, record);
    const int element = IndexInList(kElementList, name);

    if (element == kDocument) {
        if (kind == kXmlClosing) {
            if (!attributes.empty()) return XmlError(kErrXmlTagKind, record);
            builder_.End();
            return false;
        }
        if (kind != kXmlOpening) return XmlError(kErrXmlTagKind, record);
        // Begin comes before the first header field, so that ECRType and the ReceiptType set in
        // the loop below belong to the new receipt.
        builder_.Begin();
        builder_.SetHeaderField("ECRType", std::to_string(ecrType));
    } else {
        if (kind != kXmlEmpty) return XmlError(kErrXmlTagKind, record);
        // IndexInList gives a negative number for an unknown name; this check keeps it from being
        // used as an index into kElements.
        if (element < 0 || element >= kElementCount) return XmlError(kErrXmlElement, record);
        if (element == kReceiptVoid) {
            builder_.RemapReceiptType();
            if (!attributes.empty()) return XmlError(kErrXmlTagKind, record);
            return true;
        }
    }

    const ElementDef& def = kElements[element];
    // The section must be selected before any SetField, and EmitSection closes the work on it at
    // the end.
    if (def.section > 0) builder_.SelectSection(def.section);
    std::unique_ptr<CReceiptAttrConverter> converter = MakeConverter(def.converter, decimal);
    auto store = [&](const std::string& field, const std::string& value) {
        if (field.empty()) return;
        if (def.section > 0) builder_.SetField(field, value);
        else builder_.SetHeaderField(field, value);
    };

    // Each successful parse shortens `attributes`, which ends the loop. A bad attribute leaves the
    // method at once: fields stored before it stay in the builder, but EmitSection is not reached
    // for this record.
    while (!attributes.empty()) {
        std::string attribute, value;
        if (!XmlParseAttribute(attributes, attribute, value)) return XmlError(kErrXmlAttribute, record);
        const int index = IndexInList(def.attributes, attribute);
        if (index < 0) return XmlError(kErrJournalDecode, record, &attribute);
        if (element == kDocument) {
            // The type is translated through two parallel lists: "loan_registration" is at
            // position 4, and item 4 of kReceiptTypes is "3".
            const int type = IndexInList(kDocumentTypes, value);
            if (index != Position(kDocumentAttributes, "document_type") || type < 0) return XmlError(kErrJournalDecode, record, &attribute, &value);
            builder_.SetHeaderField("ReceiptType", NthItem(kReceiptTypes, type));
            continue;
        }
        if (converter && converter->SetAttribute(index, value)) continue;
        store(NthItem(def.hostFields, index), value);
    }
    if (converter) {
        std::string field, value;
        // Runs after the loop because derived fields such as Quantity or DateFinish combine
        // several attributes.
        for (int n = 0; converter->GetField(n, field, value); ++n) store(field, value);
    }
    if (def.emits) builder_.EmitSection();
    return true;
}

}  // namespace ecr
