#pragma once
// The component family as the frame sees it: the answer to which tables its rows serve (asked
// also outside a session), and the session driver ECR_Open makes for one of its rows. The
// communication component behind every session is created once per process, by its ProgID from
// the trusted component folder, and only when a row of this family is opened; a creation that
// failed is not tried again in the process.
#include "ecr/frame/family_driver.h"

namespace kelvox {
class ICommLib;
}

namespace ecr {

class CComponentFamilyDriver final : public IFamilyDriver {
public:
    std::unique_ptr<IEcrDriver> CreateSessionDriver(int32_t typeRow) override;
    bool SupportsTable(int32_t tableId, int32_t modelGroup) override;
};

// Whether the row belongs to the component family; on the first call for such a row the
// component is created.
bool IsComFamily(int32_t typeRow);
// Creates the component unless that failed before; false when there is none.
bool CreateComObject();
// The component, or null.
kelvox::ICommLib* ComObject();

}  // namespace ecr
