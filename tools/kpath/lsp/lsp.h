// kpath lsp: the language server on stdin and stdout, framed with
// Content-Length headers.
#ifndef KPATH_LSP_LSP_H
#define KPATH_LSP_LSP_H

#include <stddef.h>

#include "context.h"

namespace kpath {

// Messages read ahead of the one being answered (so that a cancellation
// can overtake its request) stop once they hold this many bytes.
constexpr size_t kMaxReadAheadBytes = 1 << 20;

// Serves until an exit notification or the end of input. Exit 0 after
// shutdown and exit, 1 for an exit without shutdown, an end of input
// without one, or a failed write.
int runLsp(Context& ctx);

const char* lspHelpText();

}  // namespace kpath

#endif
