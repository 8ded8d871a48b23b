/*
 * Creates, restricts, writes, reads and sets aside files through POSIX calls and std::filesystem.
 * The calls that create or write report failure as a text taken from errno, and an empty text
 * means success. Reading and setting aside return an optional instead. No state is kept between
 * calls, so each one checks the file system afresh.
 */
#include "engine/device/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine::files {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(std::string_view what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::string EnsurePrivateFolder(const fs::path& folder) {
    if (folder.empty())
        return "no folder given";
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return {};
    // Create from the top down so that every folder made here is 0700.
    fs::path built;
    // For "/a/b" the prefixes tried are "/", "/a" and "/a/b"; those that are folders already are
    // skipped and keep their mode.
    for (const fs::path& part : folder) {
        built /= part;
        if (fs::is_directory(built, ec))
            continue;
        // EEXIST is accepted because another process may create the folder after the check above.
        // The check after the loop still catches a non-folder of that name.
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            return ErrnoText("cannot create folder", built);
        }
    }
    if (!fs::is_directory(folder, ec))
        return "not a folder: " + folder.string();
    return {};
}

std::string EnsurePrivateFile(const fs::path& file) {
    // The mode given here applies only to a newly created file, so an existing one needs the check
    // below.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return ErrnoText("cannot open", file);
    // Inspecting through the descriptor ties the checks to the opened file, even if the path is
    // renamed meanwhile. Mode 0644 masked with 0077 leaves 0044, so such a file is tightened when
    // the effective user owns it; a file of another owner is left as it is, without an error.
    struct stat st {};
    std::string error;
    if (::fstat(fd, &st) != 0) {
        error = ErrnoText("cannot stat", file);
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file: " + file.string();
    } else if ((st.st_mode & 0077) != 0 && st.st_uid == ::geteuid()) {
        if (::fchmod(fd, 0600) != 0)
            error = ErrnoText("cannot restrict", file);
    }
    ::close(fd);
    return error;
}

std::string WritePrivateFile(const fs::path& file, std::string_view bytes) {
    fs::path temp = file;
    // Appends to the name without a separator, so "a.json" becomes "a.json.tmp" in the same
    // folder. A leftover of that name is removed first because O_EXCL refuses an existing one.
    temp += ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return ErrnoText("cannot create", temp);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // One call may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Built before the cleanup calls, which may overwrite errno.
            std::string error = ErrnoText("cannot write", temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return error;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string error = ErrnoText("cannot flush", temp);
        ::unlink(temp.c_str());
        return error;
    }
    // The data was flushed above, so the final name never points at contents still waiting to be
    // written. Readers see either the old file or the new one.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        std::string error = ErrnoText("cannot replace", file);
        ::unlink(temp.c_str());
        return error;
    }
    return {};
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
    // A folder opens as a stream but throws at the first read.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    try {
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
        // An empty file gives an empty string, which is distinct from nullopt.
        return bytes;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

std::optional<fs::path> MoveAside(const fs::path& file) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    std::error_code ec;
    // The bare name comes first, then suffixes "-1" to "-99" for names already taken within the
    // same second.
    for (int n = 0; n < 100; ++n) {
        fs::path target = file;
        target += ".corrupt-" + std::to_string(seconds);
        if (n > 0)
            target += "-" + std::to_string(n);
        // rename would silently replace an earlier file of that name, so taken names are skipped.
        if (fs::exists(target, ec))
            continue;
        if (::rename(file.c_str(), target.c_str()) == 0)
            return target;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace engine::files
