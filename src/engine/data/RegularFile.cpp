/*
 * Loads a file into memory after checking the open descriptor for kind and size, then reads in a
 * loop that can notice the file growing. Each failure returns a message and leaves the output
 * empty. The descriptor is owned by a small guard object, so every return closes it.
 */
#include "engine/data/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace engine {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

class Fd {
 public:
  explicit Fd(int fd) : fd(fd) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  // Copying is forbidden because two owners would close the same descriptor twice, perhaps after
  // its number had been reused for another file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

}  // namespace

std::string ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out) {
  out.clear();
  // O_NONBLOCK so opening a FIFO with no writer returns at once instead of waiting for one.
  Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd < 0) {
    return fmt::format("{}: cannot be read ({})", path.string(), std::generic_category().message(errno));
  }
  struct stat info{};
  // Asks about the open descriptor and not the path, so the file checked is the file read even if
  // the path is replaced in between.
  if (fstat(file.fd, &info) != 0) {
    return fmt::format("{}: cannot be read ({})", path.string(), std::generic_category().message(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return fmt::format("{}: cannot be read: it is {}, not a regular file", path.string(), KindOf(info.st_mode));
  }
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    return fmt::format("{}: is {} bytes, more than the {} bytes allowed", path.string(),
                       static_cast<long long>(info.st_size), maxBytes);
  }
  // The size can change between the check and the read: never read past the cap either way.
  out.resize(maxBytes + 1);
  std::size_t used = 0;
  while (used < out.size()) {
    // A read may return fewer bytes than asked, so the loop goes on until end of file or a full
    // buffer. EINTR means a signal came before any data, and the read is repeated.
    const ssize_t n = read(file.fd, out.data() + used, out.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      out.clear();
      return fmt::format("{}: cannot be read ({})", path.string(), std::generic_category().message(error));
    }
    used += static_cast<std::size_t>(n);
  }
  if (used > maxBytes) {
    out.clear();
    return fmt::format("{}: grew past the {} bytes allowed while it was read",
                       path.string(), maxBytes);
  }
  out.resize(used);
  return {};
}

}  // namespace engine
