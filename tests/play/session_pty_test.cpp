// pelo-play -i on a pseudo-terminal, as a user at a terminal drives it: each line answers
// before the next is typed, a block runs at its end, libedit edits the line (^A, arrows)
// and recalls the history, and the history is kept in $PELO_HISTORY at the end.
//
//   pelo_session_pty_test PELO-PLAY
//
// Every wait for an answer has a generous bound, so that a session that hangs fails the
// test instead of holding it; no step depends on how fast the answer comes.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr auto kPatience = std::chrono::seconds(30);

class Session {
 public:
  Session(const char* player, const std::string& folder) {
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ < 0) Fail("forkpty failed");
    if (pid_ == 0) {
      setenv("PELO_HISTORY", (folder + "/history").c_str(), 1);
      setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
      setenv("TERM", "vt100", 1);
      execl(player, player, "-i", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Types the bytes as a user would.
  void Type(std::string_view keys) {
    while (!keys.empty()) {
      ssize_t written = write(terminal_, keys.data(), keys.size());
      if (written <= 0) Fail("the terminal took no more input");
      keys.remove_prefix(static_cast<size_t>(written));
    }
  }

  // Waits until the terminal shows `text` after what the last wait consumed.
  void Expect(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      if (size_t at = shown_.find(text, consumed_); at != std::string::npos) {
        consumed_ = at + text.size();
        return;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) Fail("the terminal never showed \"" + std::string(text) + "\"");
      pollfd wait{terminal_, POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
      char bytes[4096];
      ssize_t got = read(terminal_, bytes, sizeof bytes);
      if (got <= 0) Fail("the session ended before showing \"" + std::string(text) + "\"");
      shown_.append(bytes, static_cast<size_t>(got));
    }
  }

  // The exit status once the session ends by itself.
  int Status() {
    // Drain what is left, so that the player is never blocked writing to the terminal.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      if (std::chrono::steady_clock::now() > deadline) Fail("the session did not end");
      pollfd wait{terminal_, POLLIN, 0};
      if (poll(&wait, 1, 100) > 0) {
        char bytes[4096];
        if (ssize_t got = read(terminal_, bytes, sizeof bytes); got > 0) shown_.append(bytes, static_cast<size_t>(got));
      }
    }
  }

  [[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "%s\n--- the terminal showed ---\n", why.c_str());
    std::fwrite(shown_.data(), 1, shown_.size(), stderr);
    if (pid_ > 0) kill(pid_, SIGKILL);
    std::exit(1);
  }

 private:
  int terminal_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
  size_t consumed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PELO-PLAY\n", argv[0]);
    return 2;
  }
  char folder[] = "/tmp/pelo-session-XXXXXX";
  if (!mkdtemp(folder)) return 2;
  Session session(argv[1], folder);

  session.Expect("pelo> ");
  session.Type("track 1 sprite\r");
  session.Expect("pelo> ");
  session.Type("object t text\r");
  session.Expect("pelo> ");
  session.Type("Text.SetFromAString t \"abc\"\r");
  session.Expect("pelo> ");
  // show answers at once, before another line is typed.
  session.Type("show object t\r");
  session.Expect("object t = \"abc\" selection=0,0");
  session.Expect("pelo> ");

  // The up arrow recalls the lines before: twice, show object t.
  session.Type("Text.SetFromAString t \"xyz\"\r");
  session.Expect("pelo> ");
  session.Type("\x1b[A");
  session.Expect("\"xyz\"");
  session.Type("\x1b[A");
  session.Expect("show object t");
  session.Type("\r");
  session.Expect("object t = \"xyz\" selection=0,0");
  session.Expect("pelo> ");

  // A block waits for its end, with the prompt of a continued line, then runs whole.
  session.Type("repeat 2\r");
  session.Expect("... ");
  session.Type("Beep\r");
  session.Expect("... ");
  session.Type("end\r");
  session.Expect("beep");
  session.Expect("beep");
  session.Expect("pelo> ");

  // A malformed line is reported and the session goes on.
  session.Type("bogus 1\r");
  session.Expect("unknown statement \"bogus\"");
  session.Expect("pelo> ");

  // Line editing: ^A goes to the start of the line, where the missing letter goes in;
  // the left arrow goes back over the last letters.
  session.Type("how var 1 9");
  session.Type("\x01s\r");
  session.Expect("var 1 9 = unset");
  session.Expect("pelo> ");
  session.Type("show var  2\x1b[D\x1b[D1\r");  // the 1 goes in between the two blanks
  session.Expect("var 1 2 = unset");
  session.Expect("pelo> ");

  session.Type("quit\r");
  int status = session.Status();
  if (status != 0) session.Fail("the session ended with status " + std::to_string(status));

  std::ifstream history(std::string(folder) + "/history");
  std::stringstream kept;
  kept << history.rdbuf();
  // libedit writes a blank of a line as \040.
  if (kept.str().find("show\\040object\\040t\n") == std::string::npos)
    session.Fail("the history file does not hold the lines typed:\n" + kept.str());
  std::remove((std::string(folder) + "/history").c_str());
  rmdir(folder);
  return 0;
}
