// The server's settings: the global options of the command line, changed
// by the client in initializationOptions or workspace/didChangeConfiguration.
#ifndef KPATH_LSP_SETTINGS_H
#define KPATH_LSP_SETTINGS_H

#include <string>

#include "context.h"
#include "options.h"
#include "protocol/json_read.h"

namespace kpath {

struct LspSettings {
  Options options;          // path, cwd, ext, cache, root and the case mode
  bool diagnostics = true;  // shadowing diagnostics on open documents
};

// Applies the members a client sent (path, cwd, extensions, cache, root,
// diagnostics; at the top level or inside a "kpath" object) on top of
// settings. path is a list of directories or one string "DIR:DIR...",
// extensions a list or "k,p". False, with the reason, for a member of the
// wrong type or options that do not go together; settings are then left as
// they were.
bool applySettings(const JsonValue& given, LspSettings& settings, std::string& error);

// The context the settings give, as resolveContext does for the command line.
bool settingsContext(const LspSettings& settings, Context& ctx, std::string& error);

}  // namespace kpath

#endif
