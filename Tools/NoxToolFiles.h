// The host tool's dealings with the file system: which file an input names,
// where an output really goes, and the staging folder whose files move in
// all together or not at all.
#pragma once

#include "NoxToolFormats.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace noxtool {

// ".obj" of "a/b.obj", "" without one.
std::string extensionOf(const std::string& path);
// strerror of e, "" for 0.
std::string systemReason(int e);
bool sameFile(const std::string& a, const std::string& b);

struct InputFile {
    std::string path;                     // the file the reader opens
    const NoxToolFormat* format = nullptr; // its reader
    std::string reason;                   // why it cannot be read
};

enum class InputCheck { Ok, CannotOpen, UnknownFormat };

// The reader by extension, or the native reader with the extensions it
// appends itself; only a regular, readable file is taken (a FIFO would block
// the read, a device never end it).
InputCheck findInput(const std::string& name, InputFile& input);

// The input file itself and the files it drew on (material libraries,
// images): what an export must never replace.
std::vector<std::string> inputsOf(const InputFile& input, const NoxToolOptions& options);

struct OutputTarget {
    std::string path;    // after following symbolic links, as cp writes through them
    std::string reason;  // why it cannot be written
    bool exists = false; // a regular file is there now
    struct stat status {};

    std::string extension() const { return extensionOf(path); }
    std::string folder() const;
};

// False with the reason when the target is a folder or a device, its folder
// is missing, or its links go round.
bool resolveTarget(const std::string& name, OutputTarget& target);

// A hidden folder beside the target that receives every file of one export.
// Removed on destruction and on SIGINT, SIGTERM or SIGHUP; only a SIGKILL can
// leave one behind (".nox-convert-XXXXXX").
class Staging {
public:
    Staging() = default;
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging();

    bool create(const OutputTarget& target);
    // Where the exporter writes: the folder and the target's stem.
    std::string stem() const;
    const std::string& reason() const { return m_reason; }

    // Moves the staged files in, the target last, each over an existing file
    // taking that file's permissions. Refuses, changing nothing, when a file
    // would replace one of protectedFiles or a folder; a failed move puts back
    // what had moved. badFile and reason say which file and why.
    bool commit(const std::vector<std::string>& protectedFiles, std::string& badFile, std::string& reason);

private:
    std::string m_dir;    // the target's folder
    std::string m_work;   // the staging folder
    std::string m_target; // the target's path
    std::string m_reason;
};

} // namespace noxtool
