#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zp::reliability {

// A fresh directory under the system's temporary directory, removed with everything in
// it when the object goes. Readable and searchable by every user, so that a case run as
// another user can reach it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs `body` in a child process and returns what it reports: "" when all went well, else
// what went wrong. The child can be made to give up root first (permissions only bite on
// other users) and to get a mount namespace of its own (mounts then vanish with it).
struct ChildOptions {
    bool asNobody = false;
    bool privateMounts = false;
};
std::string runInChild(const ChildOptions& options, const std::function<std::string()>& body);

bool isRoot();

// Resident and peak resident set of this process, in KiB.
long residentKb();
long peakResidentKb();

// The names in a directory, sorted.
std::vector<std::string> listDir(const std::string& dir);

}  // namespace zp::reliability
