#include "platform/core/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/utf8.h"

namespace fs = std::filesystem;

namespace plat {

std::string systemErrorText(int err)
{
    return std::strerror(err);
}

int openRegularFile(const fs::path& path)
{
    // Non-blocking, so that a named pipe without a writer does not hold the open; the type is
    // checked before a single byte is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw FileError("Cannot open file \"" + path.string() + "\": " + systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        throw FileError("Cannot open file \"" + path.string() + "\": " + systemErrorText(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError("Cannot open file \"" + path.string() + "\": " +
                        (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file"));
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    int fd = openRegularFile(path);
    struct stat st {};
    ::fstat(fd, &st);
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

namespace {

// Where a save to path ends up once its links are followed: the file to write (a regular file,
// or a name not there yet), or what stops it (an errno, or the kind of thing found there).
struct SaveScan {
    fs::path target;
    int err = 0;     // from lstat or readlink; ELOOP when the links loop
    mode_t mode = 0; // the kind found when it is no regular file (a folder, a pipe, a device)
};

SaveScan scanSaveTarget(const fs::path& path)
{
    SaveScan scan{path};
    // The kernel's own limit on links followed in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(scan.target.c_str(), &st) != 0) {
            if (errno != ENOENT)
                scan.err = errno;
            return scan;
        }
        if (S_ISREG(st.st_mode))
            return scan;
        if (!S_ISLNK(st.st_mode)) {
            scan.mode = st.st_mode;
            return scan;
        }
        std::vector<char> buf(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(scan.target.c_str(), buf.data(), buf.size());
        if (n < 0) {
            scan.err = errno;
            return scan;
        }
        fs::path next(std::string(buf.data(), std::size_t(n)));
        scan.target = next.is_absolute() ? next : scan.target.parent_path() / next;
    }
    scan.err = ELOOP;
    return scan;
}

} // namespace

fs::path saveTarget(const fs::path& path)
{
    const SaveScan scan = scanSaveTarget(path);
    if (scan.err)
        throw FileError("Cannot write file \"" + path.string() + "\": " + systemErrorText(scan.err));
    if (scan.mode)
        throw FileError("Cannot write file \"" + path.string() + "\": " +
                        (S_ISDIR(scan.mode) ? "it is a folder" : "it is not a regular file"));
    return scan.target;
}

std::string saveObstacle(const fs::path& path)
{
    const SaveScan scan = scanSaveTarget(path);
    if (scan.err == ELOOP)
        return "its links loop";
    if (scan.mode)
        return S_ISDIR(scan.mode) ? "it is a folder" : S_ISFIFO(scan.mode) ? "it is a pipe" : "it is not a regular file";
    if (scan.err && scan.err != ENOTDIR)
        return {};
    // Not there (or a file stands where a folder of the path should): its folder may be the cause.
    const fs::path folder = scan.target.parent_path().empty() ? fs::path(".") : scan.target.parent_path();
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return errno == ELOOP ? "its links loop" : "the folder \"" + folder.string() + "\" does not exist";
    if (!S_ISDIR(dir.st_mode))
        return "\"" + folder.string() + "\" is not a folder";
    return {};
}

TempFile createTempBeside(const fs::path& target)
{
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    // A short head of the target's name shows whose file it is; the whole name plus a suffix
    // would not fit when the target's name is near the limit of 255 bytes.
    std::string head = target.filename().string();
    head = cutUtf8(head, kTempNameHead);
    std::string tmpl = (dir / ("." + head + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw FileError("Cannot write file \"" + target.string() + "\": " + systemErrorText(errno));
    // The replacement keeps the permission bits of the file it replaces; a new file gets those
    // of a plain create.
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    return TempFile{fd, fs::path(name.data())};
}

void writeFileAtomic(const fs::path& named, const void* data, std::size_t size)
{
    const fs::path path = saveTarget(named);
    TempFile temp = createTempBeside(path);
    const int fd = temp.fd;
    const std::string tempText = temp.path.string();
    const char* tempName = tempText.c_str();
    auto failWith = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(tempName);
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
    if (::fsync(fd) != 0)
        failWith("Cannot write file", errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tempName);
        throw FileError("Cannot write file \"" + path.string() + "\": " + systemErrorText(err));
    }
    if (::rename(tempName, path.c_str()) != 0) {
        int err = errno;
        ::unlink(tempName);
        throw FileError("Cannot replace file \"" + path.string() + "\": " + systemErrorText(err));
    }
}

} // namespace plat
