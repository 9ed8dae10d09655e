/* The public headers as a C99 host includes them (built -std=c99 -pedantic -Werror). */
#include "ecr.h"
#include "host_window.h"
#include "pos.h"

/* Uses what the headers define, so every declaration is seen by the compiler. */
int HeadersC99(void);
int HeadersC99(void) {
    POS_VARIANT value;
    PosString text = {NULL, 0};
    ECR_WINDOW ecrWindow = 0;
    POS_HWND posWindow = 0;
    HOST_WINDOW hostWindow = ecrWindow + posWindow;
    value.vt = POS_VT_I4;
    value.lVal = POS_VALUE_BUFFER + POS_WIDE_BUFFER + POS_RESULT_BUFFER;
    PosStringFree(&text);
    return (int)(value.lVal + (int32_t)hostWindow);
}
