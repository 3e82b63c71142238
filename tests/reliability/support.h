#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zp::reliability {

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
