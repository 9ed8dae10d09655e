#pragma once
// The frame every export runs in: first-call set-up, then the body inside one catch frame
// that turns every exception into an error number and text in theError and the export's
// failure value. Nothing throws across the C interface.
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

namespace ecr {

// First-call set-up: counts the rows of the type table in force (once per process) and binds
// the family drivers.
void InitialiseLibrary() noexcept;

// Records a caught exception in theError under the export's trace name ("ECR_HeadGet()").
// `catchLine` is the line of the catching frame, for the location text.
void RecordException(const std::exception_ptr& caught, const char* trace, int catchLine) noexcept;

// Refuses a null output buffer or a size of 0 or less before any other work (error 32800).
void CheckBuffer(const char* buffer, int32_t size, int line);

template <class R, class Body>
R Guarded(const char* trace, R failure, int line, Body&& body) noexcept {
    InitialiseLibrary();
    try {
        return body();
    } catch (...) {
        RecordException(std::current_exception(), trace, line);
        return failure;
    }
}

template <class Body>
void GuardedVoid(const char* trace, int line, Body&& body) noexcept {
    InitialiseLibrary();
    try {
        body();
    } catch (...) {
        RecordException(std::current_exception(), trace, line);
    }
}

// The exports that run without the catch frame: nothing they do is expected to throw, and if
// something does (an allocation), the failure value comes back and the error state is left
// alone.
template <class R, class Body>
R Unguarded(R failure, Body&& body) noexcept {
    InitialiseLibrary();
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// Null text arguments count as "".
inline const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace ecr
