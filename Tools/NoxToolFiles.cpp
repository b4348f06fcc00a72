#include "NoxToolFiles.h"

#include "NoxMaterial.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

namespace noxtool {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40; // as the kernel follows them

std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

std::string baseOf(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The name with its symbolic links followed (the last one may dangle);
// false with errno when they go round or a folder cannot be read.
bool followLinks(std::string path, std::string& out)
{
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            out = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            out = path;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return false;
        link.resize(std::size_t(n));
        path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

std::string notRegular(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? systemReason(EISDIR) : "not a regular file";
}

// Why name cannot be read as an input file, "" when it can.
std::string unreadable(const std::string& name)
{
    struct stat st {};
    if (stat(name.c_str(), &st) != 0)
        return systemReason(errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(st);
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    close(fd);
    return "";
}

bool exists(const std::string& name)
{
    struct stat st {};
    return lstat(name.c_str(), &st) == 0;
}

const NoxToolFormat* readerClaiming(const std::string& name)
{
    const NoxToolFormat* best = nullptr;
    std::size_t bestLength = 0;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const NoxToolFormat& f : noxToolFormats()) {
        if (!f.read)
            continue;
        for (const char* ext : f.extensions) {
            const std::size_t e = std::strlen(ext);
            if (lower.size() >= e && lower.compare(lower.size() - e, e, ext) == 0 && e > bestLength) {
                best = &f;
                bestLength = e;
            }
        }
    }
    return best;
}

// The staging folder to remove when a signal ends the conversion; written
// before the handlers are installed, read only by them.
char g_staging[PATH_MAX + 1];

// Only system calls here: the handler may interrupt anything.
void removeStaging(int sig)
{
    const int dir = open(g_staging, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char buf[4096];
        for (;;) {
            const long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
            if (n <= 0)
                break;
            for (long off = 0; off < n;) {
                struct Entry {
                    unsigned long long ino;
                    long long off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                const auto* e = reinterpret_cast<const Entry*>(buf + off);
                if (!(e->name[0] == '.' && (e->name[1] == 0 || (e->name[1] == '.' && e->name[2] == 0))))
                    unlinkat(dir, e->name, 0);
                off += e->reclen;
            }
        }
        close(dir);
        rmdir(g_staging);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void blockCleanupSignals(bool block)
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals)
        sigaddset(&set, s);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

} // namespace

std::string extensionOf(const std::string& path)
{
    const std::string base = baseOf(path);
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
}

std::string systemReason(int e)
{
    return e ? std::strerror(e) : "";
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

InputCheck findInput(const std::string& name, InputFile& input)
{
    input = {};
    if (const NoxToolFormat* f = readerClaiming(name)) {
        input.format = f;
        input.path = name;
        input.reason = unreadable(name);
        return input.reason.empty() ? InputCheck::Ok : InputCheck::CannotOpen;
    }
    // The native reader appends its extensions to a name without one of
    // them, as the host's file dialogs did.
    for (const NoxToolFormat& f : noxToolFormats()) {
        if (!f.read || !f.fallbackReader)
            continue;
        for (const char* ext : f.extensions) {
            const std::string candidate = name + ext;
            if (!exists(candidate))
                continue;
            input.format = &f;
            input.path = candidate;
            input.reason = unreadable(candidate);
            return input.reason.empty() ? InputCheck::Ok : InputCheck::CannotOpen;
        }
    }
    input.path = name;
    struct stat st {};
    if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        input.reason = notRegular(st);
        return InputCheck::CannotOpen;
    }
    if (exists(name))
        return InputCheck::UnknownFormat;
    input.reason = systemReason(ENOENT);
    return InputCheck::CannotOpen;
}

std::vector<std::string> inputsOf(const InputFile& input, const NoxToolOptions& options)
{
    std::vector<std::string> files{input.path};
    files.insert(files.end(), options.inputFiles.begin(), options.inputFiles.end());
    const std::string folder = folderOf(input.path);
    for (int i = 0; i < NoxImageServer::getNumImages(); ++i) {
        const std::string image = NoxImageServer::getImage(i)->getFileName().toUtf8();
        if (image.empty())
            continue;
        files.push_back(image);
        if (image.front() != '/')
            files.push_back(folder + "/" + image);
    }
    return files;
}

std::string OutputTarget::folder() const
{
    return folderOf(path);
}

bool resolveTarget(const std::string& name, OutputTarget& target)
{
    target = {};
    if (!followLinks(name, target.path)) {
        target.reason = systemReason(errno);
        return false;
    }
    if (stat(target.path.c_str(), &target.status) == 0) {
        if (!S_ISREG(target.status.st_mode)) {
            target.reason = notRegular(target.status);
            return false;
        }
        target.exists = true;
        return true;
    }
    struct stat folder {};
    if (stat(folderOf(target.path).c_str(), &folder) != 0) {
        target.reason = systemReason(errno);
        return false;
    }
    if (!S_ISDIR(folder.st_mode)) {
        target.reason = systemReason(ENOTDIR);
        return false;
    }
    return true;
}

Staging::~Staging()
{
    if (m_work.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_work, ec);
    blockCleanupSignals(true);
    for (int s : kCleanupSignals)
        signal(s, SIG_DFL);
    g_staging[0] = 0;
    blockCleanupSignals(false);
}

bool Staging::create(const OutputTarget& target)
{
    m_target = target.path;
    m_dir = folderOf(target.path);
    std::string work = m_dir + "/.nox-convert-XXXXXX";
    if (work.size() > PATH_MAX) {
        m_reason = systemReason(ENAMETOOLONG);
        return false;
    }
    // The folder exists only with the handlers that remove it in place: a
    // signal that comes meanwhile waits until both are there.
    blockCleanupSignals(true);
    if (!mkdtemp(work.data())) {
        m_reason = systemReason(errno);
        blockCleanupSignals(false);
        return false;
    }
    m_work = work;
    std::memcpy(g_staging, m_work.c_str(), m_work.size() + 1);
    for (int s : kCleanupSignals)
        signal(s, removeStaging);
    blockCleanupSignals(false);
    return true;
}

std::string Staging::stem() const
{
    const std::string base = baseOf(m_target);
    const std::string ext = extensionOf(base);
    return m_work + "/" + base.substr(0, base.size() - ext.size());
}

bool Staging::commit(const std::vector<std::string>& protectedFiles, std::string& badFile, std::string& reason)
{
    std::set<std::pair<dev_t, ino_t>> guarded;
    for (const std::string& p : protectedFiles) {
        struct stat st {};
        if (stat(p.c_str(), &st) == 0)
            guarded.insert({st.st_dev, st.st_ino});
    }

    // Every staged file and where it goes: the target last, so that a
    // conversion whose main file cannot go in moves nothing.
    struct Move {
        std::string staged, dest, backup;
        bool exists = false;
        struct stat status {};
        bool moved = false, backedUp = false;
    };
    std::vector<Move> moves;
    const std::string mainName = baseOf(m_target);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(m_work, ec)) {
        Move m;
        m.staged = e.path().string();
        const std::string name = e.path().filename().string();
        if (name == mainName)
            m.dest = m_target;
        else if (!followLinks(m_dir + "/" + name, m.dest)) {
            badFile = m_dir + "/" + name;
            reason = systemReason(errno);
            return false;
        }
        moves.push_back(std::move(m));
    }
    if (ec) {
        badFile = m_target;
        reason = ec.message();
        return false;
    }
    std::stable_partition(moves.begin(), moves.end(), [this](const Move& m) { return m.dest != m_target; });

    for (std::size_t i = 0; i < moves.size(); ++i) {
        Move& m = moves[i];
        if (stat(m.dest.c_str(), &m.status) == 0) {
            if (!S_ISREG(m.status.st_mode)) {
                badFile = m.dest;
                reason = notRegular(m.status);
                return false;
            }
            if (guarded.count({m.status.st_dev, m.status.st_ino})) {
                badFile = m.dest;
                reason = "it is a file the input was read from; write to another folder or name";
                return false;
            }
            m.exists = true;
            m.backup = m_work + "/.previous-" + std::to_string(i);
        }
    }

    // No signal may leave half the files moved.
    blockCleanupSignals(true);
    bool ok = true;
    for (Move& m : moves) {
        if (m.exists) {
            // The new file takes the old one's permissions and, where we may,
            // its owner.
            chmod(m.staged.c_str(), m.status.st_mode & 07777);
            if (chown(m.staged.c_str(), m.status.st_uid, m.status.st_gid) != 0) {
                // Not ours to give away: the file stays with its writer.
            }
            if (rename(m.dest.c_str(), m.backup.c_str()) != 0) {
                ok = false;
            } else {
                m.backedUp = true;
            }
        }
        if (ok && rename(m.staged.c_str(), m.dest.c_str()) == 0)
            m.moved = true;
        else
            ok = false;
        if (!ok) {
            badFile = m.dest;
            reason = systemReason(errno);
            break;
        }
    }
    if (!ok) {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            if (it->moved)
                rename(it->dest.c_str(), it->staged.c_str());
            if (it->backedUp)
                rename(it->backup.c_str(), it->dest.c_str());
        }
    }
    blockCleanupSignals(false);
    return ok;
}

} // namespace noxtool
