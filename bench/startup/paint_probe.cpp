// Loaded into a Qt program with LD_PRELOAD, this reports the moment its main window has
// painted a table with rows: the monotonic clock, the process's read counters and its peak
// memory, written as one line to the file named by $MORVANE_PROBE_OUT; then the process ends.
// The program itself is not changed: what is measured is the program as users start it.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Values of `keys` (lines "key value") of a /proc file, read in one go.
void ReadCounters(const char* file, std::initializer_list<std::pair<const char*, long long*>> keys) {
    for (const auto& k : keys) *k.second = -1;
    FILE* f = std::fopen(file, "re");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        for (const auto& k : keys)
            if (std::strncmp(line, k.first, std::strlen(k.first)) == 0) *k.second = std::atoll(line + std::strlen(k.first));
    std::fclose(f);
}

void Report(int rows) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Read before anything else is opened: the counters are what the program itself read.
    long long rchar = 0, readBytes = 0, hwmKb = 0;
    ReadCounters("/proc/self/io", {{"rchar:", &rchar}, {"read_bytes:", &readBytes}});
    ReadCounters("/proc/self/status", {{"VmHWM:", &hwmKb}});
    char line[256];
    const int len = std::snprintf(line, sizeof line, "%lld %lld %lld %lld %d\n",
                                  static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, rchar, readBytes,
                                  hwmKb, rows);
    if (const char* out = std::getenv("MORVANE_PROBE_OUT")) {
        const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, line, static_cast<size_t>(len));
            ::close(fd);
        }
    }
    std::_Exit(0);
}

class Probe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* view = widget ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
        if (!view || view->viewport() != widget || !qobject_cast<QMainWindow*>(widget->window())) return false;
        const int rows = view->model() ? view->model()->rowCount() : 0;
        if (rows == 0) return false;
        done_ = true;
        // Once this paint (and the rest of the window's) is done.
        QTimer::singleShot(0, [rows] { Report(rows); });
        return false;
    }

private:
    bool done_ = false;
};

void Install() {
    if (!std::getenv("MORVANE_PROBE_OUT")) return;
    QCoreApplication::instance()->installEventFilter(new Probe(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
