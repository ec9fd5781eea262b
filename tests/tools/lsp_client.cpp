/*
 * Runs kpath lsp as a child process and talks to it over three pipes, one each for its input,
 * output and errors. Calls that send end in sendBytes, which writes the framed text to the child.
 * On the way back, next cuts one message at a time out of buffer_, and responseTo calls it until
 * the wanted reply comes, putting the other messages in seen_. A test calls start first, then
 * sends and reads, and may finish with wait and then errors.
 */
#include "lsp_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools_support.h"

namespace bxtools {

LspClient::LspClient(const std::vector<std::string>& globals, const std::string& dir) {
  std::string program = kpathProgram();
  int in[2];
  int out[2];
  int err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child keeps just descriptors 0, 1 and 2. If it held on to in[1], its own input would
    // never reach an end when the parent closes its side.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(127);
    unsetenv("KPATH");
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : globals) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(const_cast<char*>("lsp"));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent drops the child's ends for the same reason: while it held out[1] or err[1], reads
  // would not see the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  // Writing to a child that has exited then fails with an error that sendBytes reports, instead of
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
}

// After wait, in_ and pid_ are -1 and are passed over here. Otherwise the child is killed outright
// and then reaped.
LspClient::~LspClient() {
  if (in_ >= 0) close(in_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void LspClient::sendBytes(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ADD_FAILURE() << "kpath lsp stopped reading";
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void LspClient::send(const std::string& body) {
  sendBytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void LspClient::request(int id, const std::string& method, const std::string& params) {
  send("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":" + quoted(method) +
       ",\"params\":" + params + "}");
}

void LspClient::notify(const std::string& method, const std::string& params) {
  send("{\"jsonrpc\":\"2.0\",\"method\":" + quoted(method) + ",\"params\":" + params + "}");
}

// This uses up id 1, so later requests should take other ids.
bool LspClient::start(const std::string& capabilities, const std::string& options) {
  request(1, "initialize",
          "{\"processId\":null,\"rootUri\":null,\"capabilities\":" + capabilities +
              ",\"initializationOptions\":" + options + "}");
  kpath::JsonValue reply = responseTo(1);
  notify("initialized");
  return reply.find("result") != nullptr;
}

// One read may bring half a message or several, so the rest stays in buffer_ for the next call.
// For "Content-Length: 2", a blank line and {}, end is 17, the body starts at 21 and 23 bytes are
// erased.
kpath::JsonValue LspClient::next() {
  for (;;) {
    size_t end = buffer_.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t at = buffer_.find("Content-Length: ");
      size_t length = at < end ? static_cast<size_t>(atol(buffer_.c_str() + at + 16)) : 0;
      if (buffer_.size() >= end + 4 + length) {
        std::string body = buffer_.substr(end + 4, length);
        buffer_.erase(0, end + 4 + length);
        kpath::JsonValue value;
        std::string error;
        EXPECT_TRUE(kpath::readJson(body, value, error)) << error << " in: " << body;
        return value;
      }
    }
    struct pollfd p = {out_, POLLIN, 0};
    // The 30 seconds start again with each chunk, so a slow message can take longer in all.
    if (poll(&p, 1, 30000) <= 0) return kpath::JsonValue();
    char chunk[65536];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return kpath::JsonValue();
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

kpath::JsonValue LspClient::responseTo(const std::string& idText) {
  for (;;) {
    kpath::JsonValue m = next();
    if (m.isNull()) {
      ADD_FAILURE() << "no response to id " << idText;
      return m;
    }
    const kpath::JsonValue* id = m.find("id");
    // A message with both id and method is a request from the server, not a reply, even if the ids
    // agree.
    if (id != nullptr && m.find("method") == nullptr && kpath::compactJson(*id) == idText) return m;
    seen_.push_back(m);
  }
}

std::vector<kpath::JsonValue> LspClient::seenOf(const std::string& method) const {
  std::vector<kpath::JsonValue> out;
  for (const kpath::JsonValue& m : seen_) {
    const kpath::JsonValue* v = m.find("method");
    if (v != nullptr && v->text == method) out.push_back(m);
  }
  return out;
}

// Closing the input tells the program to finish, so it must come before waitpid. Death by a signal
// gives 128 plus its number, such as 137 for SIGKILL.
int LspClient::wait() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// This reads until the child's error output is closed, so call it after wait; on a running child
// it would block.
std::string LspClient::errors() {
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(err_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  return text;
}

// Newline, quote and backslash are the characters escaped; text with other control characters
// would not give valid JSON.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

long errorCode(const kpath::JsonValue& message) {
  const kpath::JsonValue* error = message.find("error");
  if (error == nullptr) return 0;
  const kpath::JsonValue* code = error->find("code");
  return code != nullptr ? atol(code->text.c_str()) : 0;
}

std::string uriOf(const std::string& file) { return "file://" + file; }

}  // namespace bxtools
