#pragma once
// The component family's sales journal: each record of the component's "TRANSLOG" is one tag
// of a small XML dialect, and a receipt is a document element holding item, tax, payment and
// adjustment elements. The parser here is the dialect's own (a tag per record, attributes
// name="value", a fixed set of entities); it fills the record builder, which hands out the
// receipt as lines.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ecr/component/component_record_builder.h"
#include "ecr/frame/quantity.h"  // item quantities, shared with the other families

namespace ecr {

// The receipt fields every action on the receipt table starts with.
extern const char* const kDefaultReceiptFields;

enum XmlTagKind { kXmlOpening = 0, kXmlClosing = 1, kXmlEmpty = 2, kXmlNotATag = 3 };

bool XmlParseTag(const std::string& text, int& kind, std::string& name, std::string& attributes);
// Only the first character is looked at: it must lie from 0x5B to 0x7F (after "Z"), so names
// in lower case pass and names starting with a capital do not.
bool XmlCheckName(const std::string& name);
// Takes the first name="value" off the front of `attributes`.
bool XmlParseAttribute(std::string& attributes, std::string& name, std::string& value);
// The dialect's entities, "&amp;" last, so "&amp;lt;" decodes to "&lt;".
std::string XmlDecodeEntities(std::string text);

// A one-character tax letter "a".."y" (either case) as its place in the alphabet; any other
// value unchanged.
std::string TaxLetterNumber(const std::string& value);

// Attribute converters: they may take an attribute for themselves, rewrite one before it goes
// to its host field, and give fields of their own after the attributes.
class CReceiptAttrConverter {
public:
    virtual ~CReceiptAttrConverter() = default;
    // True: taken; false: the (possibly rewritten) value goes to the host field at the index.
    virtual bool SetAttribute(int index, std::string& value) = 0;
    // The converter's n-th field; false ends the list.
    virtual bool GetField(int n, std::string& name, std::string& value) = 0;
};

class CSaleItemConverter final : public CReceiptAttrConverter {
public:
    explicit CSaleItemConverter(char decimal) : decimal_(decimal) {}
    bool SetAttribute(int index, std::string& value) override;
    bool GetField(int n, std::string& name, std::string& value) override;

private:
    char decimal_;
    bool void_ = false, refund_ = false, description_ = false;
    std::string first_, second_, operator_;
};

class CAdjustmentConverter final : public CReceiptAttrConverter {
public:
    static constexpr int kItemMode = 0, kSubtotalMode = 1;
    explicit CAdjustmentConverter(int mode) : mode_(mode) {}
    bool SetAttribute(int, std::string&) override { return false; }
    bool GetField(int n, std::string& name, std::string& value) override;

private:
    int mode_;
};

class CPaymentConverter final : public CReceiptAttrConverter {
public:
    bool SetAttribute(int index, std::string& value) override;
    bool GetField(int n, std::string& name, std::string& value) override;

private:
    bool national_ = false;
    std::string nationalValue_, foreignValue_;
};

class CTaxLetterConverter final : public CReceiptAttrConverter {
public:
    bool SetAttribute(int index, std::string& value) override;
    bool GetField(int, std::string&, std::string&) override { return false; }
};

class CDateTimeConverter final : public CReceiptAttrConverter {
public:
    bool SetAttribute(int index, std::string& value) override;
    bool GetField(int n, std::string& name, std::string& value) override;

private:
    std::string date_, time_;
};

// Feeds the records of the sales journal into a record builder, one element at a time.
class CReceiptParser {
public:
    // Receives every refusal: the error number (250 to 254) and its context text.
    using Reporter = std::function<void(int32_t number, const std::string& context)>;

    CReceiptParser(CRecordBuilder& builder, Reporter reporter) : builder_(builder), reporter_(std::move(reporter)) {}

    // True to go on with the next record; false when a document was closed (its lines wait in
    // the builder) or the record was refused (the error went to the reporter).
    bool ParseReceiptElement(const std::string& record, int32_t ecrType, char decimal);

private:
    bool XmlError(int32_t number, const std::string& text, const std::string* name = nullptr,
                  const std::string* value = nullptr);

    CRecordBuilder& builder_;
    Reporter reporter_;
};

}  // namespace ecr
