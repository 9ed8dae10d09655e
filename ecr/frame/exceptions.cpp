/*
 * Splits each serial-family failure as it is constructed: category and value travel with the
 * exception, the device error code goes into the shared theError.
 */
#include "ecr/frame/exceptions.h"

#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"

namespace ecr {

CVexaIOExcept::CVexaIOExcept(int value, int errorCode, int detail)
    : C_ECR_Except(kCategoryDeviceIo, value, detail) {
    theError.SetError(errorCode);
}

CVexaIOExcept::CVexaIOExcept(int value, int errorCode, const std::string& detailText, int detail)
    : C_ECR_Except(kCategoryDeviceIo, value, detail) {
    // A repeated failure with the same number extends the stored message.
    theError.SetErrorDetail(errorCode, detailText, true);
}

CVexaDataExcept::CVexaDataExcept(int value, int errorCode, int detail)
    : C_ECR_Except(kCategoryDeviceData, value, detail) {
    theError.SetError(errorCode);
}

}  // namespace ecr
