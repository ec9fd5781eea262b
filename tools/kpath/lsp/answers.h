// The answers of the language server, built from the library's reports:
// where a name is defined, what it shadows, what can be typed, which names
// match, and whether a document shadows or is shadowed.
#ifndef KPATH_LSP_ANSWERS_H
#define KPATH_LSP_ANSWERS_H

#include <stddef.h>

#include <string>

#include "bxkpath.h"
#include "context.h"
#include "json.h"
#include "lsp/documents.h"
#include "lsp/name_index.h"

namespace kpath {

// At most this many completion items (isIncomplete when there are more)
// and workspace symbols.
constexpr size_t kMaxCompletionItems = 200;
constexpr size_t kMaxWorkspaceSymbols = 100;

// A Location of the start of a file.
Json fileLocation(const std::string& file);
// A Range on one line.
Json lineRange(long line, long begin, long end);

// The definition of name as code in dir sees it: a list of one Location,
// or an empty list.
Json definitionAnswer(Context& ctx, kpPath path, const std::string& dir, const NameAt& name);
// Markdown naming the winner and its kind, then every shadowed file in
// order; null when the name is found nowhere.
Json hoverAnswer(Context& ctx, kpPath path, const std::string& dir, const NameAt& name);
// A CompletionList of the names visible from dir that begin with the
// name before the cursor: the directory's private functions first, then
// the path's.
Json completionAnswer(Context& ctx, kpPath path, const NameIndex& index, const std::string& dir,
                      const NameAt& prefix);
// SymbolInformation for the names matching query, best first.
Json symbolsAnswer(const NameIndex& index, const std::string& query);
// The diagnostics of a document (a list): one when the file shadows others
// on the path or is shadowed, naming them.
Json shadowingDiagnostics(Context& ctx, kpPath path, const std::string& file,
                          const std::string& text);

}  // namespace kpath

#endif
