/*
 * Turns std::system's wait status into an exit code, -1 also when the call itself fails.
 */
#include "tests/pictures/test_files.h"

#include <sys/wait.h>

#include <cstdlib>

namespace zp::test {

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zp::test
