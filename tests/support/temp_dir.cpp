/*
 * Makes uniquely named folders, switches the process-wide current folder for a scope and moves
 * whole files as bytes; setup and writing throw on failure, while the destructors drop filesystem
 * errors.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace testsupport {

namespace {

std::filesystem::path BaseFolder(TempDir::Medium medium) {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    // Creating entries needs search permission as well as write, hence X_OK; the error code turns
    // a missing folder into false instead of an exception.
    if (medium == TempDir::Medium::Memory && std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK | X_OK) == 0)
        return shm;
    return std::filesystem::temp_directory_path();
}

}  // namespace

TempDir::TempDir(Medium medium) {
    std::string pattern = (BaseFolder(medium) / "morvane-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

WorkingDir::WorkingDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a late write error still reaches the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace testsupport
