// Quoted values of the renderer's text scene.
#pragma once

#include <string>

namespace velorin {

// The text as a quoted value: a backslash or a double quote gets a backslash
// before it, and a control character becomes '_', so that no name or path
// can end its value or its line early.
std::string quoted(const std::string& text);
// key, one blank, the quoted text and "\n".
std::string quotedLine(const char* key, const std::string& text);
// The part of a path after its last '/' or '\\' (all of it without one).
std::string fileNameOf(const std::string& path);

} // namespace velorin
