/*
 * Maps an error code to a fixed text. The results are string literals, so they need no freeing and
 * stay valid; a code without a case of its own gives "Server error" rather than null.
 */
#include "protocol/rpc_errors.h"

namespace kpath {

const char* rpcErrorMessage(int code) {
  switch (code) {
    case kRpcParseError:
      return "Parse error";
    case kRpcInvalidRequest:
      return "Invalid Request";
    case kRpcMethodNotFound:
      return "Method not found";
    case kRpcInvalidParams:
      return "Invalid params";
    case kRpcInternalError:
      return "Internal error";
    case kRpcServerNotInitialized:
      return "Server not initialized";
    case kRpcNotOnPath:
      return "Not a directory of the path";
    case kRpcRequestCancelled:
      return "Request cancelled";
    default:
      return "Server error";
  }
}

}  // namespace kpath
