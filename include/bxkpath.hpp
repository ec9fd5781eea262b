/// \file
/// bxkpath for C++17: owners, ranges and values on top of the C interface
/// of bxkpath.h. Header-only; it adds no behaviour to the library.
///
///     kpPosixHostConfig host{};                    // the usual POSIX host
///     kpPosixConfigureHost(&host);
///     auto made = bxkpath::Path::create(bxkpath::PathOptions("main"));
///     if (!made) fail(made.reason());              // the texts the library sent
///     bxkpath::Path path = std::move(made).value();
///     path.addDirs("/home/me/lib:/opt/tools/base");
///     if (auto hit = path.find("area")) use(hit->file);
///     for (const bxkpath::Hit& h : path.findAll("area")) list(h.file);
///
/// - Path owns one path: moving it moves the ownership, destroying it
///   removes the path (listeners hear kpEventPathRemoved), whatever else
///   still holds it.
/// - Dir is a counted directory handle; it stays readable after its path is
///   gone (valid() turns false).
/// - Search is an input range of hits; it releases its search when it dies.
/// - Listener unregisters its function when it dies.
/// - MessageScope collects (and may forward) the messages sent while it
///   lives; calls that can fail return a Result or a Status carrying them.
///
/// No exception leaves the library: the functions the wrapper hands to it
/// (listeners, message collectors) catch everything. The wrapper itself
/// only throws what the standard library throws (std::bad_alloc, and
/// std::bad_optional_access from Result::value() on a failed result).
///
/// Everything runs on the caller's thread, like the library.
#ifndef BXKPATH_HPP
#define BXKPATH_HPP

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bxkpath.h"

namespace bxkpath {

// ---------------------------------------------------------------- messages

/// The three kinds of message the library sends.
enum class MessageKind { Error, Warning, Info };

/// One message text the library sent, with its kind.
struct Message {
  MessageKind kind;  ///< Error, warning or information.
  std::string text;  ///< The text, without a trailing newline.
  /// Same kind and text.
  bool operator==(const Message& other) const { return kind == other.kind && text == other.text; }
};

/// The texts of one kind among `messages`, in order.
inline std::vector<std::string> textsOf(const std::vector<Message>& messages, MessageKind kind) {
  std::vector<std::string> texts;
  for (const Message& m : messages) {
    if (m.kind == kind) texts.push_back(m.text);
  }
  return texts;
}

/// Collects the library's messages while it lives, and puts the message
/// functions installed before it back when it dies. Scopes nest; they must
/// end in the reverse order of their creation (as objects on the stack do).
///
/// With Forward, each message is also passed to the functions installed
/// before the scope (so a host's log still gets it); with Collect it is only
/// kept. A message that cannot be stored for want of memory is counted in
/// dropped(). Lines the library prints on its diagnostic stream (assertion
/// lines, the toolbox cache's load reports) are not messages.
class MessageScope {
 public:
  /// What happens to each message besides being kept.
  enum class Mode {
    Collect,  ///< Only kept.
    Forward   ///< Kept, and passed to the functions installed before the scope.
  };

  /// Installs the scope's functions, saving the ones installed now.
  explicit MessageScope(Mode mode = Mode::Collect) noexcept : mode_(mode) {
    kpGetMessageFcnsWithData(&previousPlain_, &previousData_);
    kpSetMessageFcnsWithData(&MessageScope::onError, &MessageScope::onWarning,
                             &MessageScope::onInfo, this);
  }
  /// Puts the saved functions back.
  ~MessageScope() {
    if (hasDataFcns(previousData_)) {
      kpSetMessageFcnsWithData(previousData_.errorFcn, previousData_.warningFcn,
                               previousData_.infoFcn, previousData_.userData);
    } else {
      kpSetMessageFcns(previousPlain_.errorFcn, previousPlain_.warningFcn, previousPlain_.infoFcn);
    }
  }
  MessageScope(const MessageScope&) = delete;
  MessageScope& operator=(const MessageScope&) = delete;

  /// Every message received so far, in order.
  const std::vector<Message>& messages() const noexcept { return messages_; }
  /// The error texts received so far.
  std::vector<std::string> errors() const { return textsOf(messages_, MessageKind::Error); }
  /// The warning texts received so far.
  std::vector<std::string> warnings() const { return textsOf(messages_, MessageKind::Warning); }
  /// The information texts received so far.
  std::vector<std::string> infos() const { return textsOf(messages_, MessageKind::Info); }
  /// Whether nothing was received (or everything was taken).
  bool empty() const noexcept { return messages_.empty(); }
  /// Hands the messages over and starts empty again.
  std::vector<Message> take() noexcept { return std::exchange(messages_, {}); }
  /// Messages that arrived but could not be stored.
  std::size_t dropped() const noexcept { return dropped_; }

 private:
  static bool hasDataFcns(const kpMessageFcnsWithData& fcns) {
    return fcns.errorFcn != nullptr || fcns.warningFcn != nullptr || fcns.infoFcn != nullptr;
  }
  static void onError(const char* text, void* self) {
    static_cast<MessageScope*>(self)->receive(MessageKind::Error, text);
  }
  static void onWarning(const char* text, void* self) {
    static_cast<MessageScope*>(self)->receive(MessageKind::Warning, text);
  }
  static void onInfo(const char* text, void* self) {
    static_cast<MessageScope*>(self)->receive(MessageKind::Info, text);
  }
  void receive(MessageKind kind, const char* text) noexcept {
    try {
      messages_.push_back(Message{kind, text != nullptr ? text : ""});
    } catch (...) {
      ++dropped_;
    }
    if (mode_ == Mode::Forward) forward(kind, text);
  }
  void forward(MessageKind kind, const char* text) const noexcept {
    kpMessageFcn plain = kind == MessageKind::Error     ? previousPlain_.errorFcn
                         : kind == MessageKind::Warning ? previousPlain_.warningFcn
                                                        : previousPlain_.infoFcn;
    kpMessageDataFcn withData = kind == MessageKind::Error     ? previousData_.errorFcn
                                : kind == MessageKind::Warning ? previousData_.warningFcn
                                                               : previousData_.infoFcn;
    if (plain != nullptr) {
      plain(text);
    } else if (withData != nullptr) {
      withData(text, previousData_.userData);
    }
  }

  Mode mode_;
  kpEnvironmentFcns previousPlain_ = {nullptr, nullptr, nullptr};
  kpMessageFcnsWithData previousData_ = {nullptr, nullptr, nullptr, nullptr};
  std::vector<Message> messages_;
  std::size_t dropped_ = 0;
};

// ------------------------------------------------------- results and status

/// What a call that may fail did: whether it succeeded, and the messages
/// the library sent during it (the reason of a failure among them). Those
/// messages are not passed on to the message functions installed.
class Status {
 public:
  /// A failure without messages: what calls on an owner without a path give.
  Status() = default;
  /// A status with its messages and, for a file operation, its `errno`.
  Status(bool ok, std::vector<Message> messages, int systemError = 0)
      : ok_(ok), systemError_(systemError), messages_(std::move(messages)) {}
  /// Whether the call succeeded.
  bool ok() const noexcept { return ok_; }
  /// As ok().
  explicit operator bool() const noexcept { return ok_; }
  /// The messages the call caused, in order.
  const std::vector<Message>& messages() const noexcept { return messages_; }
  /// The `errno` value a failed file operation left; 0 otherwise.
  int systemError() const noexcept { return systemError_; }
  /// The error and warning texts, joined by "; " (empty when there are none).
  std::string reason() const {
    std::string joined;
    for (const Message& m : messages_) {
      if (m.kind == MessageKind::Info) continue;
      if (!joined.empty()) joined += "; ";
      joined += m.text;
    }
    return joined;
  }

 private:
  bool ok_ = false;
  int systemError_ = 0;
  std::vector<Message> messages_;
};

/// A value or its absence, with the messages sent while it was made.
template <typename T>
class Result {
 public:
  /// A value (or none: a failure) with the messages sent while it was made.
  Result(std::optional<T> value, std::vector<Message> messages)
      : value_(std::move(value)), status_(value_.has_value(), std::move(messages)) {}
  /// Whether there is a value.
  bool ok() const noexcept { return value_.has_value(); }
  /// As ok().
  explicit operator bool() const noexcept { return ok(); }
  /// The value; throws std::bad_optional_access when there is none.
  T& value() & { return value_.value(); }
  /// The value; throws std::bad_optional_access when there is none.
  const T& value() const& { return value_.value(); }
  /// The value, moved out; throws std::bad_optional_access when there is none.
  T&& value() && { return std::move(value_.value()); }
  /// The value's members; throws std::bad_optional_access when there is none.
  T* operator->() { return &value_.value(); }
  /// The value's members; throws std::bad_optional_access when there is none.
  const T* operator->() const { return &value_.value(); }
  /// The messages sent while the value was made.
  const std::vector<Message>& messages() const noexcept { return status_.messages(); }
  /// As Status::reason().
  std::string reason() const { return status_.reason(); }
  /// Success and messages as a Status.
  const Status& status() const noexcept { return status_; }

 private:
  std::optional<T> value_;
  Status status_;
};

// ---------------------------------------------------------------- directories

/// The kind of a directory, as kpGetDirType() reports it.
enum class DirType {
  None = kpDirNone,        ///< An empty handle or the path's null directory.
  Current = kpDirCurrent,  ///< Position 0, the current directory.
  Path = kpDirPath,        ///< Any other directory of the list.
  Package = kpDirPackage,  ///< `+name`.
  Class = kpDirClass,      ///< `@Name`.
  Private = kpDirPrivate   ///< `private`.
};

/// A counted handle on a directory the library keeps. Copies share the
/// directory; it stays readable (name, type, files) after it left its path
/// or its path was removed, until the last handle goes.
class Dir {
 public:
  /// An empty handle.
  Dir() = default;
  /// Another count on the directory `handle` holds.
  explicit Dir(kpDir handle) : handle_(handle) {}

  /// The full name (a class or package directory's with its `@` or `+`);
  /// empty for the null directory and an empty handle.
  std::string name() const {
    char buffer[KP_FULL_NAME_BUFFER_SIZE] = {0};
    kpGetDirName(handle_, buffer);
    return buffer;
  }
  /// The last component, without `@` or `+`.
  std::string baseName() const { return kpGetBaseDirName(handle_); }
  /// The kind of directory.
  DirType type() const { return static_cast<DirType>(kpGetDirType(handle_)); }
  /// Whether this is a directory (the null directory counts as none).
  bool exists() const { return type() != DirType::None; }
  /// Whether the directory is still on its path and the path not removed.
  bool valid() const { return kpIsDirHandleValid(handle_); }
  /// Whether the directory is frozen (never asked for time stamps).
  bool frozen() const { return kpIsFrozen(handle_); }
  /// The position on the path of the path directory holding this one (0:
  /// the current directory); -1 for the null directory, an empty handle and
  /// a directory no longer on its path.
  int position() const {
    kpDir top = kpGetPathDir(handle_);
    if (kpGetDirType(top) == kpDirNone) return -1;
    kpPath path = kpGetPathOfDir(handle_);
    if (path == 0) return -1;
    int at = 0;
    for (kpDir d = kpGetNextPathDir(kpGetNullDir(path)); kpGetDirType(d) != kpDirNone;
         d = kpGetNextPathDir(d), ++at) {
      if (kpIsSameDir(d, top)) return at;
    }
    return -1;
  }
  /// The full names of the files directly in this directory, in listing
  /// order (plain subdirectories, class, package and `private` directories
  /// are not files).
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    kpSearch* search = kpCreateDirSearch(handle_, nullptr, nullptr, kpNoReadCheck);
    char buffer[KP_FULL_NAME_BUFFER_SIZE];
    while (kpFindNextFile(search, nullptr, buffer) != 0) names.push_back(buffer);
    kpDestroySearch(&search);
    return names;
  }
  /// The class, package and `private` directories directly in this one:
  /// class directories first, then packages, then `private`.
  std::vector<Dir> subdirectories() const {
    std::vector<Dir> dirs;
    for (kpDir d = kpGetMethodDirs(handle_, handle_); kpGetDirType(d) != kpDirNone;
         d = kpGetMethodDirs(handle_, d)) {
      dirs.emplace_back(d);
    }
    for (kpDir d = kpGetPackageDirs(handle_, handle_); kpGetDirType(d) != kpDirNone;
         d = kpGetPackageDirs(handle_, d)) {
      dirs.emplace_back(d);
    }
    kpDir priv = kpGetPrivateDir(handle_);
    if (kpGetDirType(priv) != kpDirNone) dirs.emplace_back(priv);
    return dirs;
  }
  /// Reads the directory again when `type` says so or it was marked changed.
  void refresh(kpDirRefreshType type = kpRefreshIfChanged) const {
    kpRefreshDirectory(handle_, type);
  }
  /// Whether both handles hold the same directory.
  bool operator==(const Dir& other) const { return kpIsSameDir(handle_, other.handle_); }
  /// Whether the handles hold different directories.
  bool operator!=(const Dir& other) const { return !(*this == other); }
  /// The C handle, for the calls of bxkpath.h.
  const kpDir& handle() const noexcept { return handle_; }

 private:
  kpDir handle_;
};

// ---------------------------------------------------------------- searches

/// Where a hit was found, by the type of the directory holding it.
enum class HitKind {
  Current = kpDirCurrent,  ///< Directly in the current directory.
  Path = kpDirPath,        ///< Directly in another path directory.
  Package = kpDirPackage,  ///< In a package directory.
  Class = kpDirClass,      ///< In a class directory (a constructor or a method).
  Private = kpDirPrivate   ///< In a `private` directory.
};

/// One file a search found.
struct Hit {
  std::string file;   ///< Its full name.
  Dir dir;            ///< The directory holding it.
  HitKind kind;       ///< By the type of that directory.
  int extension = 0;  ///< 1-based index in the path's extensions; -1 without a list.
};

/// An open search as an input range of hits, in precedence order: the first
/// hit is what the runtime would call. The search is released when the
/// object dies; it keeps what it walks alive, so the path may change (or be
/// removed) meanwhile. Move-only; iterators do not survive a move.
class Search {
 public:
  /// How the range steps: kpFindNextFile() or kpFindNextUnspecified().
  using StepFcn = int (*)(kpSearch*, kpDir*, char*);

  /// An empty range.
  Search() = default;
  /// Takes over `search` (null gives an empty range).
  explicit Search(kpSearch* search, std::vector<Message> messages = {},
                  StepFcn step = kpFindNextFile)
      : search_(search), step_(step), messages_(std::move(messages)) {}
  /// Takes over the search and its place in it.
  Search(Search&& other) noexcept { swap(other); }
  /// Releases this search and takes over the other.
  Search& operator=(Search&& other) noexcept {
    if (this != &other) {
      Search gone(std::move(other));
      swap(gone);
    }
    return *this;
  }
  /// Releases the search.
  ~Search() { kpDestroySearch(&search_); }

  /// False when the library could not make the search (see messages()).
  bool ok() const noexcept { return search_ != nullptr; }
  /// What the library sent while the search was made.
  const std::vector<Message>& messages() const noexcept { return messages_; }

  /// An input iterator over the hits; the end iterator holds no search.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;  ///< Single pass.
    using value_type = Hit;                             ///< A hit.
    using difference_type = std::ptrdiff_t;             ///< Unused by input ranges.
    using pointer = const Hit*;                         ///< To the current hit.
    using reference = const Hit&;                       ///< The current hit.

    /// The end.
    iterator() = default;
    /// The current hit.
    const Hit& operator*() const { return owner_->current_; }
    /// The current hit's members.
    const Hit* operator->() const { return &owner_->current_; }
    /// Steps to the next hit, or to the end.
    iterator& operator++() {
      owner_->pending_ = false;
      if (!owner_->fill()) owner_ = nullptr;
      return *this;
    }
    /// As the prefix form.
    void operator++(int) { ++*this; }
    /// Whether both are the end, or both are not.
    bool operator==(const iterator& other) const { return owner_ == other.owner_; }
    /// The opposite of ==.
    bool operator!=(const iterator& other) const { return owner_ != other.owner_; }

   private:
    friend class Search;
    explicit iterator(Search* owner) : owner_(owner) {}
    Search* owner_ = nullptr;
  };

  /// Steps to the first hit not yet handed out (an input range: a second
  /// begin() goes on where the first stopped).
  iterator begin() { return fill() ? iterator(this) : end(); }
  /// The end.
  iterator end() { return iterator(); }

  /// The next hit not yet handed out, or nothing at the end.
  std::optional<Hit> next() {
    if (!fill()) return std::nullopt;
    pending_ = false;
    return current_;
  }
  /// Every hit not yet seen.
  std::vector<Hit> collect() {
    std::vector<Hit> hits;
    for (const Hit& h : *this) hits.push_back(h);
    return hits;
  }
  /// The C search, for the find calls of bxkpath.h; still owned here.
  kpSearch* handle() const noexcept { return search_; }

 private:
  void swap(Search& other) noexcept {
    std::swap(search_, other.search_);
    std::swap(step_, other.step_);
    std::swap(messages_, other.messages_);
    std::swap(current_, other.current_);
    std::swap(pending_, other.pending_);
    std::swap(atEnd_, other.atEnd_);
  }
  // Makes current_ the hit at the front of the range; false at the end.
  bool fill() {
    if (pending_) return true;
    pending_ = advance();
    return pending_;
  }
  bool advance() {
    if (atEnd_ || search_ == nullptr) {
      atEnd_ = true;
      return false;
    }
    char buffer[KP_FULL_NAME_BUFFER_SIZE] = {0};
    kpDir where;
    int extension = step_(search_, &where, buffer);
    if (extension == 0) {
      atEnd_ = true;
      return false;
    }
    current_ = Hit{buffer, Dir(where), static_cast<HitKind>(kpGetDirType(where)), extension};
    return true;
  }

  kpSearch* search_ = nullptr;
  StepFcn step_ = kpFindNextFile;
  std::vector<Message> messages_;
  Hit current_{};
  bool pending_ = false;  // current_ is a hit not yet handed out
  bool atEnd_ = false;
};

// ---------------------------------------------------------------- listeners

/// What a listener is told; the values of kpEventType, which says when.
enum class Event {
  DirReloaded = kpEventDirReloaded,    ///< A directory was read again.
  ReplaceBegin = kpEventReplaceBegin,  ///< A replace of the list begins.
  CWDChanging = kpEventCWDChanging,    ///< The current directory is about to change.
  RefreshBegin = kpEventRefreshBegin,  ///< A refresh begins.
  DirRemoved = kpEventDirRemoved,      ///< A directory leaves the path.
  DirAdded = kpEventDirAdded,          ///< A directory joined the path.
  ReplaceEnd = kpEventReplaceEnd,      ///< A replace of the list ends.
  CWDChanged = kpEventCWDChanged,      ///< The current directory has changed.
  RefreshEnd = kpEventRefreshEnd,      ///< A refresh ends.
  PathRemoved = kpEventPathRemoved     ///< The path is being removed; the last event.
};

/// A function listening to a path, registered while this object lives.
/// Destroying it (or reset()) unregisters the function, also from inside
/// the function's own call: the function object lives until that call
/// returns. An exception the function throws is caught at the library's
/// boundary and kept (error()); later events still reach the function.
class Listener {
 public:
  /// What is called: the event and its directory (the null directory for
  /// events about the whole path).
  using Function = std::function<void(Event, const Dir&)>;

  /// No registration.
  Listener() = default;
  /// Takes over the registration.
  Listener(Listener&&) noexcept = default;
  /// Unregisters this one's function and takes over the other's registration.
  Listener& operator=(Listener&& other) noexcept {
    if (this != &other) {
      reset();
      interest_ = std::move(other.interest_);
      holder_ = std::move(other.holder_);
    }
    return *this;
  }
  /// Unregisters the function.
  ~Listener() { reset(); }

  /// Whether the function is registered (false after a registration the
  /// library refused: a removed path, or no memory).
  bool active() const noexcept { return holder_ != nullptr; }
  /// Unregisters now.
  void reset() noexcept {
    if (holder_ == nullptr) return;
    kpCancelPathInterest(interest_.value);
    interest_.value.path = kpPath();
    holder_.reset();
  }
  /// The last exception the function threw, if any.
  std::exception_ptr error() const { return holder_ != nullptr ? holder_->error : nullptr; }

 private:
  friend class Path;
  struct Holder : std::enable_shared_from_this<Holder> {
    explicit Holder(Function f) : function(std::move(f)) {}
    Function function;
    std::exception_ptr error;
  };
  // The registration record; moving it empties the source, so that one
  // object alone cancels the registration and holds the path.
  struct Interest {
    kpRegisteredInterest value = {kpPath(), -1};
    Interest() = default;
    Interest(Interest&& other) noexcept : value(other.value) { other.value.path = kpPath(); }
    Interest& operator=(Interest&& other) noexcept {
      value = other.value;
      other.value.path = kpPath();
      return *this;
    }
  };

  static void call(kpEventType event, kpDir dir, void* userData) noexcept {
    Holder* holder = static_cast<Holder*>(userData);
    try {
      // Keeps the function alive should its own call destroy the Listener.
      std::shared_ptr<Holder> keep = holder->shared_from_this();
      keep->function(static_cast<Event>(event), Dir(dir));
    } catch (...) {
      holder->error = std::current_exception();
    }
  }

  Listener(kpPath path, Function function) {
    auto holder = std::make_shared<Holder>(std::move(function));
    kpRegisteredInterest interest =
        kpRegisterPathInterestWithData(path, &Listener::call, holder.get());
    if (interest.path == 0) return;
    interest_.value = interest;
    holder_ = std::move(holder);
  }

  Interest interest_;
  std::shared_ptr<Holder> holder_;
};

// ---------------------------------------------------------------- paths

/// How a path compares names.
enum class CaseRule {
  IgnoreCase,  ///< ASCII letters compare ignoring case (the runtime's rule).
  Exact        ///< Names compare byte for byte.
};

/// Where added directories go.
enum class Where {
  End,       ///< After the last directory.
  Beginning  ///< Right after the current directory (position 1).
};

/// How a path is made. Every member has the usual value by default: no
/// directory frozen, names compared ignoring case, program files `k` and
/// `p`, files tested for readability.
struct PathOptions {
  /// The usual options for a path of that name.
  explicit PathOptions(std::string pathName) : name(std::move(pathName)) {}

  /// Unique in the process.
  std::string name;
  /// How names compare.
  CaseRule caseRule = CaseRule::IgnoreCase;
  /// Directories whose full name begins with this start frozen: never asked
  /// for time stamps, read again only by a forced refresh. Unset: none; an
  /// empty prefix freezes every directory (as kpCreatePath() does).
  std::optional<std::string> preFrozenPrefix;
  /// The program file extensions searches and class lookups take, in the
  /// library's order (the class lookup prefers later ones in a directory).
  std::vector<std::string> extensions = {"k", "p"};
  /// Searches ask the readable callback about each candidate outside frozen
  /// directories.
  bool checkReadable = true;

  /// Sets caseRule.
  PathOptions& withCaseRule(CaseRule rule) {
    caseRule = rule;
    return *this;
  }
  /// Sets preFrozenPrefix.
  PathOptions& withPreFrozenPrefix(std::string prefix) {
    preFrozenPrefix = std::move(prefix);
    return *this;
  }
  /// Sets extensions.
  PathOptions& withExtensions(std::vector<std::string> list) {
    extensions = std::move(list);
    return *this;
  }
  /// Sets checkReadable.
  PathOptions& withReadCheck(bool on) {
    checkReadable = on;
    return *this;
  }
};

/// The toolbox cache's load outcome and counters (kpGetToolboxCacheStats()).
using CacheStats = kpToolboxCacheStats;

/// The owner of one path. Move-only; destroying the owner removes the path,
/// even while searches, directory handles or listeners still hold it (they
/// then see a removed path, as the C calls describe). An object that owns
/// no path (made empty, moved from, released) gives neutral results: no
/// directories, no hits, nothing done, and no assertion line.
class Path {
 public:
  /// No path.
  Path() = default;
  /// Takes over the path; `other` owns none afterwards.
  Path(Path&& other) noexcept : options_(std::move(other.options_)) {
    std::swap(handle_, other.handle_);
  }
  /// Removes this one's path and takes over the other's.
  Path& operator=(Path&& other) noexcept {
    if (this != &other) {
      Path gone(std::move(other));
      std::swap(handle_, gone.handle_);
      std::swap(options_, gone.options_);
    }
    return *this;
  }
  /// Removes the path.
  ~Path() { kpRemovePath(handle_); }

  /// Creates and registers a path; its current directory is the process's
  /// working directory. Fails when the default I/O callbacks are not all
  /// installed or the name is taken; the result then carries the library's
  /// error text, whether or not message functions are installed.
  [[nodiscard]] static Result<Path> create(PathOptions options) {
    MessageScope scope;
    const char* prefix = options.preFrozenPrefix ? options.preFrozenPrefix->c_str() : nullptr;
    kpCaseSensitivity rule =
        options.caseRule == CaseRule::Exact ? kpCaseSensitive : kpCaseInsensitive;
    kpPath made = kpCreatePathWithPreFrozen(0, options.name.c_str(), prefix, rule, false);
    if (made == 0) return Result<Path>(std::nullopt, scope.take());
    return Result<Path>(Path(made, std::move(options)), scope.take());
  }

  /// Whether this object owns a path that is not removed.
  bool valid() const { return kpLookupPathname(handle_) != nullptr; }
  /// As valid().
  explicit operator bool() const { return valid(); }
  /// The path's name; empty once removed.
  std::string name() const {
    const char* n = kpLookupPathname(handle_);
    return n != nullptr ? n : "";
  }
  /// Whether names compare exactly.
  bool caseSensitive() const { return kpGetPathCaseSensitivity(handle_); }
  /// The options the path was made with.
  const PathOptions& options() const noexcept { return options_; }
  /// The C handle, for the calls of bxkpath.h. Still owned here.
  const kpPath& handle() const noexcept { return handle_; }
  /// Gives the path up without removing it: the caller's handle is now the
  /// only one this object held.
  kpPath release() noexcept { return std::exchange(handle_, kpPath()); }

  // ---- The directory list.
  /// Adds one directory. Fails (with the library's warning) when it is
  /// refused: inaccessible, a class, package or `private` directory, a
  /// duplicate, too long.
  Result<Dir> addDir(const std::string& dirName, Where where = Where::End) {
    MessageScope scope;
    kpDir added = kpAddDir(handle_, dirName.c_str(), locn(where));
    if (kpGetDirType(added) == kpDirNone) return Result<Dir>(std::nullopt, scope.take());
    return Result<Dir>(Dir(added), scope.take());
  }
  /// Adds the directories of a list separated by `:` or `;`, in its order.
  /// Succeeds when none was refused; the others stay added either way.
  Status addDirs(const std::string& list, Where where = Where::End) {
    if (!valid()) return Status();
    MessageScope scope;
    kpAddDirsString(handle_, list.c_str(), locn(where));
    return refusals(scope);
  }
  /// Adds each directory of a range of strings, in its order.
  template <typename Range, typename = decltype(std::begin(std::declval<const Range&>())),
            typename = std::enable_if_t<!std::is_convertible_v<const Range&, std::string>>>
  Status addDirs(const Range& names, Where where = Where::End) {
    std::vector<std::string> copies;
    for (const auto& n : names) copies.emplace_back(n);
    std::vector<const char*> pointers;
    for (const std::string& n : copies) pointers.push_back(n.c_str());
    if (!valid()) return Status();
    MessageScope scope;
    if (!pointers.empty()) {
      kpAddDirsArray(handle_, pointers.data(), static_cast<int>(pointers.size()), locn(where));
    }
    return refusals(scope);
  }
  /// Adds each directory of a braced list, in its order.
  Status addDirs(std::initializer_list<std::string> names, Where where = Where::End) {
    return addDirs(std::vector<std::string>(names), where);
  }
  /// Takes a path directory off the list.
  void removeDir(const Dir& dir) { kpRemoveDir(dir.handle()); }
  /// Makes the list after the current directory exactly `list`.
  Status replace(const std::string& list) {
    if (!valid()) return Status();
    MessageScope scope;
    kpReplacePath(handle_, list.c_str());
    return refusals(scope);
  }
  /// The directories in order, the current directory first.
  std::vector<Dir> dirs() const {
    std::vector<Dir> list;
    if (!valid()) return list;
    for (kpDir d = kpGetNextPathDir(kpGetNullDir(handle_)); kpGetDirType(d) != kpDirNone;
         d = kpGetNextPathDir(d)) {
      list.emplace_back(d);
    }
    return list;
  }
  /// The directory item of a full name (path, class, package or `private`
  /// directory), or nothing.
  std::optional<Dir> findDir(const std::string& dirName) const {
    kpDir d = kpFindDirFullName(handle_, dirName.c_str());
    if (kpGetDirType(d) == kpDirNone) return std::nullopt;
    return Dir(d);
  }

  // ---- The current directory.
  /// The current directory (position 0).
  Dir currentDir() const { return valid() ? Dir(kpGetCWD(handle_)) : Dir(); }
  /// Makes `dirName` the current directory. A failure carries the library's
  /// reason as an error message (and any warning it sent).
  Status setCurrentDir(const std::string& dirName) {
    if (!valid()) return Status();
    MessageScope scope;
    const char* failure = kpSetCWDName(handle_, dirName.c_str());
    std::vector<Message> messages = scope.take();
    if (failure != nullptr) messages.push_back(Message{MessageKind::Error, failure});
    return Status(failure == nullptr, std::move(messages));
  }

  // ---- Names.
  /// What code in directory `from` (a full name; empty: the current
  /// directory) gets for `name`: its `private` functions, class
  /// constructors, then the current directory and the path in order.
  [[nodiscard]] std::optional<Hit> find(const std::string& name,
                                        const std::string& from = {}) const {
    Search search = findAll(name, from);
    return search.next();
  }
  /// As find(), as code in directory `from` sees the name.
  [[nodiscard]] std::optional<Hit> find(const std::string& name, const Dir& from) const {
    Search search = findAll(name, from);
    return search.next();
  }
  /// Every candidate for `name` as code in `from` sees them, the winner
  /// first and then what it shadows.
  [[nodiscard]] Search findAll(const std::string& name, const std::string& from = {}) const {
    if (from.empty()) return findAll(name, currentDir());
    Extensions exts(options_.extensions);
    MessageScope scope;
    kpSearch* s =
        kpCreateDirnameVisibleSearch(handle_, from.c_str(), name.c_str(), exts.list(), readCheck());
    return Search(s, scope.take());
  }
  /// As findAll(), as code in directory `from` sees the name.
  [[nodiscard]] Search findAll(const std::string& name, const Dir& from) const {
    Extensions exts(options_.extensions);
    MessageScope scope;
    kpSearch* s = kpCreateVisibleSearch(from.handle(), name.c_str(), exts.list(), readCheck());
    return Search(s, scope.take());
  }
  /// Every file of that name on the whole path: path directories, then
  /// class and package directories, then `private` directories.
  [[nodiscard]] Search findEverywhere(const std::string& name) const {
    Extensions exts(options_.extensions);
    MessageScope scope;
    kpSearch* s = kpCreateAllSearch(handle_, name.c_str(), exts.list(), readCheck());
    return Search(s, scope.take());
  }
  /// The class-definition file of class `className` (`Shape`, `geo.Point`).
  /// Needs the class-definition test (kpSetIsClassFcn(); the usual POSIX
  /// host installs it), unless the listings mark class definitions.
  [[nodiscard]] std::optional<std::string> classFile(const std::string& className) const {
    Extensions exts(options_.extensions);
    char buffer[KP_FULL_NAME_BUFFER_SIZE] = {0};
    if (!kpGetClassFile(handle_, className.c_str(), buffer, sizeof buffer, exts.list())) {
      return std::nullopt;
    }
    return std::string(buffer);
  }

  // ---- Changes.
  /// Reads again what changed (or what `type` asks for).
  void refresh(kpDirRefreshType type = kpRefreshIfChanged) {
    if (valid()) kpRefreshAllDirectories(handle_, type);
  }
  /// Registers `function` for this path's events while the result lives.
  [[nodiscard]] Listener listen(Listener::Function function) {
    return Listener(handle_, std::move(function));
  }

  // ---- The toolbox cache.
  /// Writes the frozen toolbox directories to `file` (kpWritePathToCacheFile()).
  /// A failure carries the system error and a message made here.
  Status writeToolboxCache(const std::string& file) const {
    errno = 0;
    if (kpWritePathToCacheFile(handle_, file.c_str())) return Status(true, {});
    int error = errno;
    std::string text = "Cannot write the toolbox cache " + file;
    if (error != 0) text += std::string(": ") + std::strerror(error);
    return Status(false, {Message{MessageKind::Error, text}}, error);
  }
  /// Loads a toolbox cache for this path (kpUseToolboxCache()); the figures
  /// say what happened (`lastLoad`, `inCacheMode`). A failed load prints its
  /// reason on the diagnostic stream and leaves the path on the disk.
  [[nodiscard]] CacheStats useToolboxCache(const std::string& file, const std::string& root,
                                           bool reportLoadTime = false) {
    if (valid()) kpUseToolboxCache(handle_, file.c_str(), root.c_str(), reportLoadTime);
    return toolboxCacheStats();
  }
  /// Back to the default callbacks; the figures of the cache before it went.
  CacheStats revertToolboxCache() {
    CacheStats before = toolboxCacheStats();
    if (valid()) kpRevertFromToolboxCache(handle_);
    return before;
  }
  /// The process's toolbox cache figures now.
  static CacheStats toolboxCacheStats() {
    CacheStats stats{};
    kpGetToolboxCacheStats(&stats);
    return stats;
  }

 private:
  // The extension list as the C calls take it, alive for one call.
  class Extensions {
   public:
    explicit Extensions(const std::vector<std::string>& names) {
      for (const std::string& n : names) pointers_.push_back(n.c_str());
      pointers_.push_back(nullptr);
    }
    const char** list() { return pointers_.data(); }

   private:
    std::vector<const char*> pointers_;
  };

  Path(kpPath handle, PathOptions options) : handle_(handle), options_(std::move(options)) {}
  static kpDirAddLocn locn(Where where) {
    return where == Where::Beginning ? kpAddAtBeginning : kpAddAtEnd;
  }
  kpReadCheck readCheck() const { return options_.checkReadable ? kpCheckReadable : kpNoReadCheck; }
  static Status refusals(MessageScope& scope) {
    bool refused = !scope.errors().empty() || !scope.warnings().empty();
    return Status(!refused, scope.take());
  }

  kpPath handle_;
  PathOptions options_{""};
};

}  // namespace bxkpath

#endif
