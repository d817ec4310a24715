#include "platform/core/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

std::string systemErrorText(int err)
{
    return std::strerror(err);
}

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError("Cannot open file \"" + path.string() + "\": " + systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError("Cannot open file \"" + path.string() + "\": it is a folder");
    }
    std::vector<std::uint8_t> data;
    if (st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            throw FileError("Cannot read file \"" + path.string() + "\": " + systemErrorText(err));
        }
        if (n == 0)
            break;
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return data;
}

std::string readTextFile(const fs::path& path)
{
    auto d = readFile(path);
    return std::string(d.begin(), d.end());
}

fs::path saveTarget(const fs::path& path)
{
    fs::path p = path;
    // The kernel's own limit on links followed in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return p;
            throw FileError("Cannot write file \"" + path.string() + "\": " + systemErrorText(errno));
        }
        if (S_ISREG(st.st_mode))
            return p;
        if (!S_ISLNK(st.st_mode))
            throw FileError("Cannot write file \"" + path.string() + "\": " +
                            (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file"));
        std::vector<char> buf(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        if (n < 0)
            throw FileError("Cannot write file \"" + path.string() + "\": " + systemErrorText(errno));
        fs::path next(std::string(buf.data(), std::size_t(n)));
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    throw FileError("Cannot write file \"" + path.string() + "\": " + systemErrorText(ELOOP));
}

void writeFileAtomic(const fs::path& named, const void* data, std::size_t size)
{
    const fs::path path = saveTarget(named);
    fs::path dir = path.parent_path();
    if (dir.empty())
        dir = ".";
    std::string hidden = path.filename().string();
    hidden.insert(0, 1, '.');
    hidden += ".XXXXXX";
    std::string tmpl = (dir / hidden).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw FileError("Cannot write file \"" + path.string() + "\": " + systemErrorText(errno));
    auto failWith = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(name.data());
        throw FileError(what + " \"" + path.string() + "\": " + systemErrorText(err));
    };
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith("Cannot write file", errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    if (::fsync(fd) != 0)
        failWith("Cannot write file", errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(name.data());
        throw FileError("Cannot write file \"" + path.string() + "\": " + systemErrorText(err));
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(name.data());
        throw FileError("Cannot replace file \"" + path.string() + "\": " + systemErrorText(err));
    }
}

} // namespace plat
