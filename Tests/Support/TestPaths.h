// Where tests find the shared corpus and temporary files.
#pragma once

#include <filesystem>
#include <string>

namespace noxtest {

// The real-world sample folder (NOX_CORPUS_DIR overrides); may not exist.
std::filesystem::path corpusDir();
// A fresh, empty directory for the running test.
std::filesystem::path tempDir();
std::string readFileBytes(const std::filesystem::path& p);
void writeFileBytes(const std::filesystem::path& p, const std::string& bytes);

} // namespace noxtest
