// Readers the host tool loads only when a file needs them. A reader that
// brings large libraries of its own (Coin3D, with its GL and X11 libraries,
// for Inventor and VRML) lives in a module beside the tool, so that every
// other command starts without loading and binding them.
#pragma once

#include <string>

class NoxSceneGraph;

// The Inventor/VRML module's one entry point: reads path into scene; false
// with the reader's message.
extern "C" bool noxToolReadOiv(const char* path, NoxSceneGraph* scene, std::string* message);
using NoxToolReadOivFn = decltype(&noxToolReadOiv);

// The entry point named symbol in the module file, a path of the tool's own
// module folder (never one taken from input); null with why filled when the
// module cannot be loaded or lacks it.
void* noxToolModuleEntry(const char* file, const char* symbol, std::string& why);
