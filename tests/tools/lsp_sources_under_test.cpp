// The language server's framing, URIs and document names, compiled into
// the test program so that their tests call them directly.
#include "../../tools/kpath/lsp/documents.cpp"
#include "../../tools/kpath/lsp/uri.cpp"
#include "../../tools/kpath/protocol/content_length.cpp"
