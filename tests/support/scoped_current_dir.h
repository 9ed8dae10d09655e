#pragma once
// Puts the process's current folder back when the guard ends, so a test whose code under test
// changes into a temporary folder does not leave the next test of the same process standing in
// a folder that no longer exists.
#include <QDir>
#include <QString>

namespace testsupport {

class ScopedCurrentDir {
public:
    ScopedCurrentDir() : before_(QDir::currentPath()) {}
    ~ScopedCurrentDir() { QDir::setCurrent(before_); }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    QString before_;
};

}  // namespace testsupport
