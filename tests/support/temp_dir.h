#pragma once
// A temporary folder for one test, removed with everything in it when the test ends, and a
// guard that makes it the working folder (the libraries write their logs there).
#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    // Where the folder lives. Memory: a memory file system (/dev/shm) when the machine has one
    // this user may write to, else the usual temporary folder. For tests that stop a process at
    // its every write, or kill it: what a killed process wrote stays in the page cache either
    // way, so the disk's flushes add minutes under load and nothing to what such a test shows.
    enum class Medium { Disk, Memory };
    explicit TempDir(Medium medium = Medium::Disk);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

class WorkingDir {
public:
    explicit WorkingDir(const std::filesystem::path& dir);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::filesystem::path previous_;
};

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// Replaces the file's content with the bytes; throws when it cannot be written.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace testsupport
