#include "DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace zarnick::app {

FolderLock LockDataFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a failure shows in the open below
  // Kept open for the life of the process: closing it would drop the lock.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the data folder " + folder.string() + ": " + std::strerror(errno);
    return FolderLock::Unavailable;
  }
  int rc = 0;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) return FolderLock::Held;
  const int why = errno;
  ::close(fd);
  if (why == EWOULDBLOCK) return FolderLock::Busy;
  error = "cannot lock the data folder " + folder.string() + ": " + std::strerror(why);
  return FolderLock::Unavailable;
}

}  // namespace zarnick::app
