// A component as the component loader expects one: a shared object with one exported factory.
#include <cstring>
#include <string>

#include "component_fixture.h"

namespace {

class Greeter final : public ITestGreeter {
public:
    explicit Greeter(std::string progId) : progId_(std::move(progId)) {}
    int Answer() const override { return 42; }
    const char* ProgId() const override { return progId_.c_str(); }

private:
    std::string progId_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* MorvaneCreateComponent(const char* progId,
                                                                               const char* interfaceId) {
    if (!progId || !interfaceId || std::strcmp(interfaceId, TEST_GREETER_IID) != 0) return nullptr;
    return static_cast<ITestGreeter*>(new Greeter(progId));
}
