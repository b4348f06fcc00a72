// Symbols of the shared library are hidden unless marked: the classes a host
// constructs and calls (parsers, scene builders, exporters, the traversal and
// the callback interfaces they derive from) carry NOX_EXPORT, as the DLL
// exported them. Everything else stays internal to the library.
#pragma once

#if defined(NOX_TRANSLATORS_BUILDING)
#define NOX_EXPORT __attribute__((visibility("default")))
#else
#define NOX_EXPORT
#endif
