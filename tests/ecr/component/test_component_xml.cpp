// The sales journal's XML dialect: a receipt element by element into receipt lines, the
// refusals with their error numbers and contexts, the parser's own rules for tags, attributes
// and entities, the converters and the quantity arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecr/component/component_record_builder.h"
#include "ecr/component/component_xml.h"

using namespace ecr;

namespace {

struct Reported {
    int32_t number;
    std::string context;
};

// Parses records as the driver's receive steps do and collects the lines and refusals.
struct Journal {
    CRecordBuilder builder;
    std::vector<Reported> errors;
    CReceiptParser parser{builder, [this](int32_t n, const std::string& c) { errors.push_back({n, c}); }};

    Journal() { builder.DefineFields(kDefaultReceiptFields); }

    std::vector<std::string> Read(const std::vector<std::string>& records, char decimal = '.') {
        std::vector<std::string> lines;
        for (const auto& record : records) {
            if (parser.ParseReceiptElement(record, 31, decimal)) continue;
            while (builder.GetLineCount() > 0) lines.push_back(builder.PopLine());
        }
        return lines;
    }
};

const std::vector<std::string> kReceipt = {
    "<document document_type=\"sale_registration\">",
    "<sale_item item_id=\"7\" plu_name=\"Chlieb\" unit_price=\"1.20\" price=\"2.40\" first_quantity=\"2.000\" "
    "quantity_operator=\"*\" second_quantity=\"1.000\" tax_rate=\"20.00\" tax_identifier=\"B\"/>",
    "<payment currency_type=\"national\" payment_type=\"CASH\" national_currency_value=\"2.40\" "
    "foreign_currency_value=\"0.00\" exchange_rate=\"1\"/>",
    "<total_sum gross=\"2.40\" tax=\"0.40\" rounding=\"0.00\"/>",
    "<receipt_id ecr_number=\"1\" receipt_number=\"15\" operator_name=\"Jana\"/>",
    "<end_date_time date=\"01.02.2024\" time=\"12:30\"/>",
    "</document>",
};

}  // namespace

TEST(ComponentXmlReceipt, AReceiptBecomesItsHeaderItemAndPaymentLines) {
    Journal journal;
    const auto lines = journal.Read(kReceipt);
    EXPECT_TRUE(journal.errors.empty());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "0;31;0;15;;Jana;;2.40;0.40;0.00;01.02.202412:30;",
                         "1;0;7;Chlieb;2.000;*;1.000;2.000;1.20;2.40;20.00;2;;;",
                         "3;0;0;2.40;2.40;1;0;",
                     }));
}

TEST(ComponentXmlReceipt, ElementsFillTheirSectionsThroughTheirConverters) {
    Journal journal;
    const auto lines = journal.Read({
        "<document document_type=\"return_training\">",
        "<sale_item item_id=\"3\" first_quantity=\"1.000\" quantity_operator=\"/\" second_quantity=\"3.000\" "
        "refund_item=\"1\" void_item=\"true\" container_item=\"1\" linked_item=\"4\"/>",
        "<item_adjustment item_id=\"3\" adjustment_type=\"discount\" percent_modification=\"10\" "
        "modification_value=\"-0.10\" void_item=\"0\"/>",
        "<sbtl_adjustment item_id=\"0\" adjustment_type=\"surcharge\" percent_modification=\"0\" sbtl_value=\"5.00\" "
        "modification_value=\"0.50\" void_item=\"0\"/>",
        "<tax_item tax_identifier=\"a\" tax_rate=\"20.00\" tax_gross=\"1.20\" tax_value=\"0.20\"/>",
        "<loan currency_type=\"foreign\" payment_type=\"CARD\" national_currency_value=\"10\" "
        "foreign_currency_value=\"4\" exchange_rate=\"2.5\"/>",
        "<reference_number document_reference_number=\"OBJ-1\"/>",
        "<receiptvoid/>",
        "</document>",
    }, ',');
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].context;
    ASSERT_EQ(lines.size(), 6u);
    // return_training is 17, moved by 8 for the void; the reference number goes to the header.
    EXPECT_EQ(lines[0], "0;31;25;;;;OBJ-1;;;;;");
    // Refund and void: 2 + 16; one third in three decimals with the decimal character given.
    EXPECT_EQ(lines[1], "1;18;3;;1.000;/;3.000;0,333;;;;;1;4;");
    EXPECT_EQ(lines[2], "4;3;discount;10;;-0.10;0;0;");
    EXPECT_EQ(lines[3], "4;0;surcharge;0;5.00;0.50;0;1;");
    EXPECT_EQ(lines[4], "2;1;20.00;1.20;0.20;");
    // A foreign payment pays its foreign value; the currency text is the register's own.
    const std::string payment = lines[5];
    EXPECT_EQ(payment.substr(0, 4), "3;1;");
    EXPECT_EQ(payment.substr(payment.size() - 12), ";4;10;2.5;0;");
}

TEST(ComponentXmlReceipt, RefusedRecordsNameTheirErrorAndContext) {
    struct Case {
        const char* record;
        int32_t number;
        const char* context;
    };
    const Case cases[] = {
        {"sale_item/>", 250, "sale_item/>"},
        {"<Sale_item item_id=\"1\"/>", 250, "<Sale_item item_id=\"1\"/>"},
        {"<>", 250, "<>"},
        {"< sale_item/>", 250, "< sale_item/>"},
        {"<\xC8iarka/>", 250, "<\xC8iarka/>"},
        {"<document/>", 251, "<document/>"},
        {"<sale_item item_id=\"1\">", 251, "<sale_item item_id=\"1\">"},
        {"<receiptvoid x=\"1\"/>", 251, "<receiptvoid x=\"1\"/>"},
        {"<coupon/>", 252, "<coupon/>"},
        {"<sale_item item_id=1/>", 253, "<sale_item item_id=1/>"},
        {"<sale_item colour=\"red\"/>", 254, "colour [<sale_item colour=\"red\"/>]"},
        {"<document document_type=\"bogus\">", 254, "document_type=\"bogus\" [<document document_type=\"bogus\">]"},
        {"<document kind=\"sale\">", 254, "kind [<document kind=\"sale\">]"},
    };
    for (const auto& c : cases) {
        Journal journal;
        EXPECT_FALSE(journal.parser.ParseReceiptElement(c.record, 31, '.')) << c.record;
        ASSERT_EQ(journal.errors.size(), 1u) << c.record;
        EXPECT_EQ(journal.errors[0].number, c.number) << c.record;
        EXPECT_EQ(journal.errors[0].context, c.context) << c.record;
    }
    // Attributes on the closing document tag.
    Journal journal;
    journal.Read({kReceipt[0], "</document x=\"1\">"});
    ASSERT_EQ(journal.errors.size(), 1u);
    EXPECT_EQ(journal.errors[0].number, 251);
}

TEST(ComponentXmlParser, TagsAttributesAndEntitiesFollowTheDialectsRules) {
    struct Tag {
        const char* text;
        bool ok;
        int kind;
        const char* name;
        const char* attributes;
    };
    const Tag tags[] = {
        {"<document a=\"1\" >", true, kXmlOpening, "document", "a=\"1\""},
        {"</document  >", true, kXmlClosing, "document", ""},
        {"<tax_item  x=\"1\"   />", true, kXmlEmpty, "tax_item", "x=\"1\""},
        {"</>", false, kXmlClosing, "", ""},
        {"<a>", true, kXmlOpening, "a", ""},
        {"<[x/>", true, kXmlEmpty, "[x", ""},
        {"<Zx/>", false, kXmlEmpty, "Zx", ""},
        {"<x", false, kXmlNotATag, "", ""},
    };
    for (const auto& t : tags) {
        int kind = -1;
        std::string name, attributes;
        EXPECT_EQ(XmlParseTag(t.text, kind, name, attributes), t.ok) << t.text;
        EXPECT_EQ(kind, t.kind) << t.text;
        EXPECT_EQ(name, t.name) << t.text;
        EXPECT_EQ(attributes, t.attributes) << t.text;
    }

    // A value ends at a quote followed by a blank; quotes inside travel as entities.
    std::string attributes = "a=\"x\"y\" b=\"&quot;q&quot; \"";
    std::string name, value;
    ASSERT_TRUE(XmlParseAttribute(attributes, name, value));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(value, "x\"y");
    ASSERT_TRUE(XmlParseAttribute(attributes, name, value));
    EXPECT_EQ(value, "\"q\" ");
    EXPECT_TRUE(attributes.empty());
    attributes = "a=\"x";
    EXPECT_FALSE(XmlParseAttribute(attributes, name, value));
    attributes = "a='x'";
    EXPECT_FALSE(XmlParseAttribute(attributes, name, value));

    EXPECT_EQ(XmlDecodeEntities("&amp;lt; &lt;&gt;&apos;&euro;&sect;&nbsp;"), "&lt; <>'\x80\xA7\xA0");
    EXPECT_EQ(XmlDecodeEntities("&copy;&reg;&pound;&yen;&unknown;"), "\xA9\xAE\xA3\xA5&unknown;");
}

TEST(ComponentXmlParser, QuantitiesAndTaxLetters) {
    struct Case {
        const char* first;
        const char* op;
        const char* second;
        const char* quantity;
    };
    const Case cases[] = {
        {"2.000", "*", "1.500", "3.000"},
        {"1.000", "/", "3.000", "0.333"},
        {"2.000", "/", "3.000", "0.667"},
        {"0.0005", "*", "1", "0.000"},
        {"5", "/", "0", "5 / 0"},              // a zero divisor gives the text form
        {"5", "/", "", "5 / "},
        {"9223372036854775", "*", "9223372036854775", "9223372036854775 * 9223372036854775"},
        {"2", "x", "3", "2 x 3"},
        {"2", "", "3", "2  3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeQuantity(c.first, c.second, c.op, '.'), c.quantity) << c.first << c.op << c.second;
    EXPECT_EQ(ComputeQuantity("2,5", "2", "*", ','), "5,000");

    struct Letter {
        const char* value;
        const char* number;
    };
    const Letter letters[] = {{"a", "1"}, {"B", "2"}, {"y", "25"}, {"Y", "25"}, {"z", "z"}, {"AB", "AB"}, {"", ""}, {"3", "3"}};
    for (const auto& l : letters) EXPECT_EQ(TaxLetterNumber(l.value), l.number) << l.value;
}
