/*
 * Saves encoded picture bytes to a file, replacing its contents.
 */
#include <fstream>

#include "platform/codecs/picture_encoders.h"

namespace zp {

bool writePictureFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // A failed open, write or closing flush leaves the stream failed, so one test covers all
    // three.
    return static_cast<bool>(file);
}

}  // namespace zp
