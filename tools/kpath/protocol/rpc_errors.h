// The JSON-RPC 2.0 error codes the servers answer with: the standard ones,
// those the Language Server Protocol adds, and kpath's own.
#ifndef KPATH_PROTOCOL_RPC_ERRORS_H
#define KPATH_PROTOCOL_RPC_ERRORS_H

namespace kpath {

enum RpcError {
  kRpcParseError = -32700,
  kRpcInvalidRequest = -32600,
  kRpcMethodNotFound = -32601,
  kRpcInvalidParams = -32602,
  kRpcInternalError = -32603,
  kRpcServerNotInitialized = -32002,
  kRpcNotOnPath = -32001,  // ls of a directory that is not on the path
  kRpcRequestCancelled = -32800,
};

// The standard message of a code ("Parse error", "Method not found"...).
const char* rpcErrorMessage(int code);

}  // namespace kpath

#endif
