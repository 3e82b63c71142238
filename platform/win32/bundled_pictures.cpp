/*
 * Checks a directory for each picture file in turn and, if none is there, hands
 * carryPictureFiles() the resource bytes under the paths those files would have had.
 */
#include "platform/win32/bundled_pictures.h"

#include <vector>

#include "platform/win32/resource_ids.h"
#include "platform/win32/text.h"
#include "ui/picture_decoder.h"

namespace zp::win32 {

namespace {

constexpr const char* kPictureNames[] = {"Z_Palto0.dat", "Z_Palto1.dat", "Z_Palto2.dat", "Z_Palto3.dat",
                                         "Z_Palto4.dat", "Z_Palto5.dat", "Z_Palto6.dat", "Z_PaltoM.dat"};

bool present(const std::string& path) {
    if (GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // Other errors, such as access denied, count as present: the file may well exist though it
    // cannot be queried.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

void carryBundledPicturesWhenAlone(HINSTANCE instance, const std::string& directory) {
    std::vector<CarriedPictureFile> carried;
    for (int n = 0; n < 8; ++n) {
        const std::string path = directory + "\\" + kPictureNames[n];
        // One hit leaves the function and drops what was gathered so far, so carried and real
        // files never mix.
        if (present(path)) return;
        HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(kBundledPicture0 + n), RT_RCDATA);
        HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes) continue;
        carried.push_back({path, {static_cast<const uint8_t*>(bytes), SizeofResource(instance, found)}});
    }
    carryPictureFiles(std::move(carried));
}

}  // namespace zp::win32
