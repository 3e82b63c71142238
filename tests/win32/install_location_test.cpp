// Which copies of Z_PALTO.SCR keep their settings per user (built on Linux too: the rule
// needs no Windows header).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/install_location.h"

namespace zp::win32 {
namespace {

TEST(InstallLocation, InstalledCopiesAreThoseRecordedOrInTheSystemsProgramPlaces) {
    const std::vector<std::string> recorded = {"C:\\Users\\Ann\\AppData\\Local\\Programs\\Z_Palto", ""};
    const std::vector<std::string> places = {"C:\\Windows", "C:\\Program Files", "C:\\Program Files (x86)", "D:\\"};
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Users\\Ann\\AppData\\Local\\Programs\\Z_Palto", true},
        {"c:\\users\\ann\\appdata\\local\\programs\\z_palto\\", true},
        {"C:/Users/Ann/AppData/Local/Programs/Z_Palto", true},
        // A copy of the installed directory elsewhere is a portable copy.
        {"C:\\Users\\Ann\\AppData\\Local\\Programs\\Z_Palto copy", false},
        {"C:\\Users\\Ann\\AppData\\Local\\Programs", false},
        {"C:\\Windows\\System32", true},
        {"C:\\WINDOWS", true},
        {"C:\\Program Files\\Z Palto", true},
        {"C:\\Program Files (x86)\\Z Palto", true},
        // A directory whose name only begins like a program place is none.
        {"C:\\Windows.old\\Saver", false},
        {"C:\\Program Files Saved\\Z Palto", false},
        // A drive's root as a place covers the drive.
        {"D:\\Tools", true},
        {"E:\\Saver", false},
        {"C:\\Users\\Ann\\Desktop\\Z_Palto", false},
    };
    for (const auto& [directory, installed] : cases)
        EXPECT_EQ(isInstalledCopy(directory, recorded, places), installed) << directory;
    EXPECT_FALSE(isInstalledCopy("C:\\Anything", {}, {}));
}

}  // namespace
}  // namespace zp::win32
