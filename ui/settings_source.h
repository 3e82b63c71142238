#pragma once
#include <string>

namespace zp {

// Settings an administrator set for this copy (the platform's policy store), as the text of
// each value, "" for none: used instead of the user's, and shown but not changed by the
// dialog. `speed` is a code "0" to "2", `pictures` a folder, `screens` "primary" or "each".
struct SettingsPolicy {
    std::string speed;
    std::string pictures;
    std::string screens;
};

// What a platform knows about where this copy's settings live.
struct SettingsSource {
    // An installed copy (decided when it was installed, never guessed from write access)
    // keeps its settings per user; a portable copy keeps them next to the program.
    bool installed = false;
    std::string programDirectory;  // the data directory: the portable file, the installed default
    std::string userDirectory;     // the user's settings directory ("" when unknown)
    // Whether a portable copy's directory takes new files: one that refuses them (a share,
    // a protected folder, a locked stick) keeps its settings in the user's directory.
    bool programDirectoryWritable = true;
    std::string explicitFile;      // a settings file named for this run ("" for none)
    // An installed copy's default for users without a file of their own, set for the whole
    // machine; read, when it exists, before the installed default ("" for none).
    std::string machineDefault;
    SettingsPolicy policy;
};

// The settings file a program reads and writes, as its own rule picks it from a source.
struct SettingsFile {
    std::string path;      // read first; the dialog's OK writes it
    std::string fallback;  // read when `path` gives nothing ("" for none)
    bool createDirectory = false;  // OK creates the missing directories of `path`, private
    bool redirected = false;  // a portable copy's file kept for the user: OK says where, once
};

}  // namespace zp
