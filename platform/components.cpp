/*
 * Turns a ProgID into a live object from a shared library. A call picks the component folder,
 * reads its registry.txt for the file registered under the ProgID, loads that file and asks its
 * exported factory for the wanted interface. The registry is read again on each call, so an edited
 * file counts from the next call on. Failures come back as a null pointer or an empty list, with a
 * text for the caller where an error string was passed. Between calls only the loaded libraries
 * remain, and loadMutex serialises loading them.
 */
#include "platform/components.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/files.h"

namespace platform {

namespace {

using Factory = void* (*)(const char* progId, const char* interfaceId);

constexpr const char* kFactoryName = "MorvaneCreateComponent";

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A folder we load code from must not be changeable by anyone but root or ourselves.
bool IsTrustedFolder(const std::string& path, std::string* why) {
    // The caller passes a path already resolved by realpath, so owner and mode are those of the
    // real folder, not of a link to it. `why` must not be null and is filled on every refusal.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = "\"" + path + "\" is no folder";
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != geteuid()) {
        *why = "\"" + path + "\" belongs to another user";
        return false;
    }
    // One write bit for group or others is enough to refuse: mode 0755 passes, 0775 does not.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = "\"" + path + "\" is writable by others";
        return false;
    }
    return true;
}

std::string DefaultDirectory() {
    Dl_info info{};
    // The address of this very function tells dladdr which loaded object holds it, so the folder
    // follows the library wherever it is installed: /opt/x/lib/libplatform.so gives
    // /opt/x/lib/components.
    if (dladdr(reinterpret_cast<void*>(&DefaultDirectory), &info) == 0 || !info.dli_fname) return "";
    char resolved[PATH_MAX];
    std::string library = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    auto slash = library.rfind('/');
    std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
    return folder + "/components";
}

// The folder and, when the environment named one that was refused, the reason.
std::string ChooseDirectory(std::string* refused) {
    if (const char* named = std::getenv("MORVANE_COMPONENT_DIR"); named && *named) {
        char resolved[PATH_MAX];
        std::string why;
        if (realpath(named, resolved) && IsTrustedFolder(resolved, &why)) return resolved;
        // An empty `why` means realpath already failed, since IsTrustedFolder gives a reason each
        // time it refuses.
        if (refused) *refused = "MORVANE_COMPONENT_DIR refused: " + (why.empty() ? "\"" + std::string(named) + "\" does not exist" : why);
    }
    return DefaultDirectory();
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// ProgIDs are matched without regard to case, as the component system they stand in for does.
bool SameProgId(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds ASCII letters by hand, so the process locale cannot change which ProgIDs match.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct Entry {
    std::string progId;
    std::string file;
};

std::vector<Entry> ReadRegistry(const std::string& folder) {
    std::vector<Entry> entries;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForRead(folder + "/registry.txt"), &std::fclose);
    if (!file) return entries;
    std::string line;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file.get())) {
        line += buffer;
        // A line longer than the buffer arrives in pieces of up to 511 characters; they gather in
        // `line` until its newline or the end of the file is seen.
        if (line.back() != '\n' && !std::feof(file.get())) continue;
        std::string text = Trim(line);
        line.clear();
        if (text.empty() || text[0] == '#') continue;
        // Splits at the first '=', so a later one belongs to the file name. An empty file name is
        // kept here and refused by IsBareName when the component is created.
        auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        std::string progId = Trim(text.substr(0, equals));
        if (progId.empty()) continue;
        entries.push_back({progId, Trim(text.substr(equals + 1))});
    }
    return entries;
}

bool IsBareName(const std::string& name) {
    return !name.empty() && SanitiseFileName(name) == name && name.find('\\') == std::string::npos;
}

// Objects stay loaded for the life of the process: instances handed out keep pointing into
// their code, and nobody can tell when the last one is gone.
std::mutex loadMutex;

void* LoadOnce(const std::string& path, std::string* error) {
    std::lock_guard lock(loadMutex);
    // RTLD_NOW makes an unresolved symbol fail here rather than in a later call. RTLD_LOCAL keeps
    // each library's symbols to itself, so all can export a factory of the same name. Loading the
    // same path again yields the same handle.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        SetError(error, "cannot load \"" + path + "\": " + (why ? why : "unknown reason"));
    }
    return handle;
}

}  // namespace

std::string ComponentDirectory() { return ChooseDirectory(nullptr); }

std::vector<std::string> RegisteredProgIds() {
    std::vector<std::string> ids;
    for (const auto& entry : ReadRegistry(ComponentDirectory())) {
        bool seen = false;
        // Keeps the first spelling of a ProgID, the entry that CreateComponent would use too.
        for (const auto& id : ids) seen = seen || SameProgId(id, entry.progId);
        if (!seen) ids.push_back(entry.progId);
    }
    return ids;
}

void* CreateComponent(const std::string& progId, const std::string& interfaceId, std::string* error) {
    std::string refused;
    const std::string folder = ChooseDirectory(&refused);
    // Added to the lookup errors below, so that a refused environment folder explains why the
    // default one was searched.
    const std::string note = refused.empty() ? "" : " (" + refused + ")";
    if (folder.empty()) {
        SetError(error, "no component folder" + note);
        return nullptr;
    }
    const Entry* found = nullptr;
    const auto entries = ReadRegistry(folder);
    for (const auto& entry : entries) {
        if (SameProgId(entry.progId, progId)) {
            // Points into `entries`, which must therefore outlive every use of `found`.
            found = &entry;
            break;
        }
    }
    if (!found) {
        SetError(error, "\"" + progId + "\" is not registered in \"" + folder + "/registry.txt\"" + note);
        return nullptr;
    }
    if (!IsBareName(found->file)) {
        SetError(error, "\"" + progId + "\" names \"" + found->file + "\", which is not a bare file name");
        return nullptr;
    }
    const std::string path = folder + "/" + found->file;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, "\"" + path + "\" is no file");
        return nullptr;
    }
    void* handle = LoadOnce(path, error);
    if (!handle) return nullptr;
    auto factory = reinterpret_cast<Factory>(dlsym(handle, kFactoryName));
    if (!factory) {
        SetError(error, "\"" + path + "\" has no " + kFactoryName);
        return nullptr;
    }
    // The factory receives the caller's spelling of the ProgID, which may differ in case from the
    // registered one.
    void* instance = factory(progId.c_str(), interfaceId.c_str());
    if (!instance) SetError(error, "\"" + progId + "\" refused the interface \"" + interfaceId + "\"");
    return instance;
}

}  // namespace platform
