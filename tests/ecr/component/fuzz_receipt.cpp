// Any record from the register's sales journal goes through the receipt parser without harm:
// the input is cut into records at line ends, as the component hands them out one by one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ecr/component/component_record_builder.h"
#include "ecr/component/component_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ecr::CRecordBuilder builder;
    builder.DefineFields(ecr::kDefaultReceiptFields);
    ecr::CReceiptParser parser(builder, [&builder](int32_t, const std::string&) { builder.ClearValues(); });
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const std::string record = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!parser.ParseReceiptElement(record, 32, ','))
            while (builder.GetLineCount() > 0) (void)builder.PopLine();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::string attributes = text, name, value;
    while (ecr::XmlParseAttribute(attributes, name, value)) {}
    const auto half = text.find('|');
    if (half != std::string::npos)
        (void)ecr::ComputeQuantity(text.substr(0, half), text.substr(half + 1), half % 2 ? "/" : "*", '.');
    return 0;
}
