// kpath serve in a child process for the CLI tests: requests written to
// its stdin, responses read back line by line.
#ifndef BXKPATH_TESTS_TOOLS_SERVE_PROCESS_H
#define BXKPATH_TESTS_TOOLS_SERVE_PROCESS_H

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools_support.h"

namespace bxtools {

// kpath serve in a child process: lines written to its stdin, lines read
// from its stdout.
class ServeProcess {
 public:
  // command: the words that run kpath (such as programAsNobody's, to run
  // it as another user); empty: the kpath program itself.
  ServeProcess(const std::vector<std::string>& args, const std::string& dir,
               const std::vector<std::string>& command = {}) {
    std::string program = bxtools::kpathProgram();
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(127);
      unsetenv("KPATH");
      std::vector<char*> argv;
      for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
      if (command.empty()) argv.push_back(const_cast<char*>(program.c_str()));
      argv.push_back(const_cast<char*>("serve"));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~ServeProcess() {
    closeInput();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  void send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n <= 0) {
        ADD_FAILURE() << "kpath serve stopped reading";
        return;
      }
      done += static_cast<size_t>(n);
    }
  }

  // The next response line; empty at the end of output. A guard of 30
  // seconds keeps a broken build from hanging the test run.
  std::string nextLine() {
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      struct pollfd p = {out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return std::string();
      char chunk[65536];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::string();
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Sends one request line and reads the response to it.
  std::string ask(const std::string& request) {
    send(request + "\n");
    return nextLine();
  }

  // The client stops reading: the program's writes meet a closed pipe.
  void closeOutput() {
    if (out_ >= 0) close(out_);
    out_ = -1;
  }

  void closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // Waits for the program to end; its exit status.
  int wait() {
    closeInput();
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // What the program wrote on stderr (after it ended).
  std::string errors() {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(err_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string buffer_;
};

}  // namespace bxtools

#endif
