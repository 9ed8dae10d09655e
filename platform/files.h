#pragma once
// Files the libraries write on their own: daily logs, traces, journals, and files a host names.
// They are opened without following a symbolic link at any step of the path, so a planted
// link (in place of the file or of a folder on its way) cannot redirect a write onto another
// file, and names that come from outside are cut to a bare name.
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/api.h"

namespace platform {

// open(2) of `path` (relative to the working folder, or absolute from "/") that refuses a
// symbolic link at every step, the last one included: a descriptor, or -1 with errno set
// (ELOOP for a link). O_CLOEXEC is always added.
PLATFORM_API int OpenNoLinks(const std::string& path, int flags, unsigned mode = 0644);
// The same by walking the path one folder at a time; OpenNoLinks uses it where the kernel
// cannot refuse links itself. Declared for tests.
PLATFORM_API int OpenNoLinksStepwise(const std::string& path, int flags, unsigned mode = 0644);

// Opens `path` for appending (creating it with mode 0644 when absent) and refuses a symbolic
// link at any step. Returns nullptr on failure, with errno set (ELOOP for a link).
PLATFORM_API std::FILE* OpenForAppend(const std::string& path);
// The same for writing from scratch (truncates an existing regular file).
PLATFORM_API std::FILE* OpenForWrite(const std::string& path);
// Opens for reading, refusing a symbolic link.
PLATFORM_API std::FILE* OpenForRead(const std::string& path);

// Appends `text` as it is to the file at `path`; false when it cannot be opened or written.
PLATFORM_API bool AppendToFile(const std::string& path, const std::string& text);

// strftime over the local time of `when` (now when 0): "Log_ecr%y%m%d.dat" -> "Log_ecr261217.dat".
PLATFORM_API std::string FormatTime(const std::string& pattern, std::time_t when = 0);

// A name from outside reduced to a bare file name: no folders ("/" and "\\" cut everything
// before them), no "." or "..", no control characters; "" when nothing is left.
PLATFORM_API std::string SanitiseFileName(const std::string& name);

// Replaces CR and LF (and other control characters but TAB) with blanks, so a text from
// outside cannot start a forged line in a log.
PLATFORM_API std::string OneLine(const std::string& text);

}  // namespace platform
