// The public headers as a C++17 host includes them (built -std=c++17 -pedantic -Werror).
#include "ecr.h"
#include "host_window.h"
#include "pos.h"

int HeadersCxx17();
int HeadersCxx17() {
    POS_VARIANT value{};
    PosString text{};
    const HOST_WINDOW window = ECR_WINDOW{0} + POS_HWND{0};
    value.vt = POS_VT_R8;
    value.dblVal = POS_VALUE_BUFFER + POS_WIDE_BUFFER + POS_RESULT_BUFFER;
    PosStringFree(&text);
    return static_cast<int>(value.dblVal) + static_cast<int>(window);
}
