#pragma once
// Sets an environment variable for the life of the guard and puts back what it was (or
// removes it) afterwards, so a test that points a library somewhere does not leave the next
// test of the same process pointing there too.
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScopedEnv {
public:
    // A null value removes the variable while the guard lives.
    ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* before = std::getenv(name_.c_str())) before_ = before;
        if (value) ::setenv(name_.c_str(), value, 1);
        else ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (before_) ::setenv(name_.c_str(), before_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

// Puts back the variables named as they were when it was made, whatever the test set them to
// meanwhile (the ports a test pointed COM<n>_DEVICE at, say).
class KeptEnv {
public:
    explicit KeptEnv(std::initializer_list<const char*> names) {
        for (const char* name : names) kept_.push_back(std::make_unique<ScopedEnv>(name, std::getenv(name)));
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> kept_;
};

}  // namespace testsupport
