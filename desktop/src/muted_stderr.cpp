/*
 * Points descriptor 2 at /dev/null for the object's lifetime, keeping a duplicate of the old
 * target to put back; when that duplicate fails, nothing is redirected.
 */
#include "desktop/src/muted_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace desktop {

MutedStderr::MutedStderr() : saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0 && saved_ >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
}

MutedStderr::~MutedStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace desktop
