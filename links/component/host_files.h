#pragma once
// Files the host names for the component to write or read (a raw journal store, a logo). A
// relative name is taken against the process's working folder, where the register library
// keeps its logs too, and an absolute name is the host's own choice of folder; a name with a
// ".." step or a control character is refused; no step of the path, the file or a folder on
// its way, is ever followed through a symbolic link, and only a regular file is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvox {

// The path the component will use, or "" when the name is refused.
std::string ResolveHostFile(const std::string& name);

// Creates or empties the file and writes the bytes; false on any failure.
bool WriteHostFile(const std::string& name, const std::vector<uint8_t>& bytes);

// Reads the whole file when it holds at most `most` bytes; false otherwise.
bool ReadHostFile(const std::string& name, std::vector<uint8_t>& bytes, size_t most);

}  // namespace kelvox
