#include "ecr/frame/guard.h"

#include "ecr/frame/config.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"

namespace ecr {
namespace {

// The location text of the catching frame: the unit name and its line.
std::string Location(int line) { return "ECR (" + std::to_string(line) + ")"; }

// The text of an exception number: the base text when the table lists the number, else the
// text composed from its category and value.
std::string ExceptText(int32_t code) {
    std::string text = theError.GetBaseText(code);
    return text.empty() ? theError.GetExceptionText(code) : text;
}

}  // namespace

void InitialiseLibrary() noexcept {
    LibraryState& state = Library();
    if (state.ready) return;
    try {
        state.typeCount = TypeRowCount(CurrentLanguage(), CurrentFiscal());
    } catch (...) {
        state.typeCount = 0;
    }
    theConfig.SetTypeCount(state.typeCount);
    state.ready = state.typeCount > 0;
    // The family drivers are built now, after the frame's globals.
    try {
        BindFamilyDrivers();
    } catch (...) {
        // A family that cannot be bound is served by the defaults; its rows then fail as
        // hidden rows do.
    }
}

void CheckBuffer(const char* buffer, int32_t size, int line) {
    // A negative size is refused like 0: copying into it would run past the caller's buffer.
    if (!buffer || size <= 0) throw C_ECR_Except(kCategoryArgument, kArgumentBadBuffer, "ECR", line, 0);
}

void RecordException(const std::exception_ptr& caught, const char* trace, int catchLine) noexcept {
    int32_t code = kErrUnknownException;
    try {
        try {
            std::rethrow_exception(caught);
        } catch (const C_ECR_Except& e) {
            code = e.ErrorNumber();
            std::string text = std::to_string(code) + ": " + ExceptText(code);
            if (e.Detail() != 0)
                text += ", " + theError.GetBaseText(kErrSupplementary) + ": " + std::to_string(e.Detail());
            if (e.Line() > 0)
                text += " " + theError.GetBaseText(kErrAt) + " " + e.SourceFile() + " (" +
                        std::to_string(e.Line()) + ")";
            text += std::string(" [") + trace + "]";
            theError.SetErrorText(code, text);
        } catch (const CComCallError& e) {
            code = kErrComError;
            theError.SetErrorText(code, std::to_string(code) + ": " + theError.GetBaseText(code) + " " + e.Message() +
                                            " [" + trace + "] " + Location(catchLine));
        } catch (const std::exception&) {
            code = kErrExceptionBase;
            theError.SetErrorText(code, std::to_string(code) + ": " + theError.GetBaseText(code) + " " +
                                            theError.GetBaseText(kErrAt) + " [" + trace + "] " +
                                            Location(catchLine));
        } catch (...) {
            code = kErrUnknownException;
            theError.SetErrorText(code, std::to_string(code) + ": " + theError.GetBaseText(code) + " " +
                                            theError.GetBaseText(kErrAt) + " [" + trace + "] " +
                                            Location(catchLine));
        }
    } catch (...) {
        // Composing the text failed (no memory): the number alone still reaches the host.
        theError.SetError(code);
    }
}

}  // namespace ecr
