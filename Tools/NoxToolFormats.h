// The host tool's table of formats: one file under Tools/formats/ per format
// registers what the tool reads and writes with it. The library itself has
// no such table (the host constructs every parser and exporter directly);
// this is the tool playing the host.
#pragma once

#include <memory>
#include <string>
#include <vector>

class NoxSceneGraph;
class NoxToGenericTranslator;
class NoxWriteAction;

struct NoxToolOptions {
    // Command-line flags given to convert ("--clear-text", "--vrml1", ...).
    std::vector<std::string> flags;
    // The file convert writes, for writers that depend on its extension.
    std::string target;
    // Width and height of baked displacement maps ("--displacement-size N").
    int displacementSize = 1024;
    static constexpr int kMaxDisplacementSize = 8192;
    // Progress callbacks to register with a reader (null when nobody watches).
    void (*progressInit)(int) = nullptr;
    bool (*progressUpdate)(int) = nullptr;
    void (*progressStop)() = nullptr;

    // Files the reader drew on beside the input (material libraries, ...),
    // filled by the reader: a conversion never writes over them.
    mutable std::vector<std::string> inputFiles;
    // What made the file, when the reader can tell ("MORV 205"), for the
    // summary line of nox info.
    mutable std::string madeBy;

    bool has(const char* flag) const;
};

struct NoxToolFormat {
    const char* name;                   // shown by `nox formats`
    std::vector<const char*> extensions; // lower case, with the dot
    // Reads path into scene; false with the reader's message. carry, when
    // given, receives what the file holds for the export traversal (view,
    // grid textures). Null when the tool does not read the format.
    bool (*read)(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction* carry,
                 const NoxToolOptions& options) = nullptr;
    // A new exporter for the options; null when the tool does not write it.
    std::unique_ptr<NoxToGenericTranslator> (*makeWriter)(const NoxToolOptions& options) = nullptr;
    // The convert flags this format takes, for the help text and the checks.
    std::vector<const char*> flags = {};
    // A reader of last resort: tried for inputs whose extension no format
    // claims (the native reader appends its own extensions).
    bool fallbackReader = false;
};

// Registers a format at start-up: `static NoxToolFormatRegistration r{{...}};`
struct NoxToolFormatRegistration {
    explicit NoxToolFormatRegistration(NoxToolFormat format);
};

const std::vector<NoxToolFormat>& noxToolFormats();
// The format whose extension ends path (case-insensitive), for reading or for
// writing; the fallback reader for reading when none claims it.
const NoxToolFormat* noxToolReaderFor(const char* path);
const NoxToolFormat* noxToolWriterFor(const char* path);
