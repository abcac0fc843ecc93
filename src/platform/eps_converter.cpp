/*
 * Turns EPS text into a PDF held in memory by running ghostscript as a child process.
 * convert_eps_to_pdf writes the picture, framed by its own PostScript, into one temporary file;
 * the child puts the PDF into a second and its messages into a third. The parent polls until the
 * child has ended, killing it after the deadline, then judges the exit status and reads the PDF
 * back. Each failure leaves a short reason in why.
 */
#include "platform/eps_converter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace kvel::platform {

namespace {

constexpr const char* kNotInstalled = "ghostscript (gs) is not installed";
constexpr const char* kTimedOut = "ghostscript took longer than %d seconds";
constexpr const char* kTooLarge = "the converted picture is larger than %zu MB";
constexpr const char* kFailed = "ghostscript cannot read it (%s)";
constexpr const char* kNoTemporary = "no temporary file: %s";
// Buffer size for a reason; last_line keeps to half of it, 80 bytes, so the words around the
// quoted line fit too.
constexpr std::size_t kReasonBytes = 160;
// Exit status of the child when the program could not be started.
constexpr int kNotStarted = 127;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// A temporary file of its own, removed with the object.
struct TemporaryFile {
  std::string path;
  int fd = -1;
  explicit TemporaryFile(const char* ending) {
    const char* directory = std::getenv("TMPDIR");
    path = std::string(directory && *directory ? directory : "/tmp") + "/kvel-eps-XXXXXX" + ending;
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    fd = ::mkstemps(name.data(), static_cast<int>(std::strlen(ending)));
    // On failure the path is emptied, so the destructor has nothing to close or remove.
    path = fd >= 0 ? std::string(name.data()) : "";
  }
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// The value's type must match the format's one conversion, such as size_t for %zu; text beyond 159
// characters is cut off.
std::string formatted(const char* format, auto value) {
  char text[kReasonBytes];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The last line ghostscript said, for the reason.
std::string last_line(int fd) {
  std::string said;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    said.append(buffer, static_cast<std::size_t>(n));
    // Only the end matters: past 32768 bytes all but the newest 4096 are dropped, which bounds the
    // memory used.
    if (said.size() > 8 * sizeof buffer) said.erase(0, said.size() - sizeof buffer);
  }
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
    said.pop_back();
  const std::size_t start = said.find_last_of('\n');
  if (start != std::string::npos) said.erase(0, start + 1);
  for (char& c : said)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  if (said.size() > kReasonBytes / 2) said.resize(kReasonBytes / 2);
  return said.empty() ? "no reason given" : said;
}

}  // namespace

std::optional<std::string> convert_eps_to_pdf(std::string_view postscript, double x1, double y1,
                                              double x2, double y2, std::string& why,
                                              const EpsConversionLimits& limits) {
  TemporaryFile input(".eps"), output(".pdf"), said(".txt");
  for (const TemporaryFile* file : {&input, &output, &said})
    if (file->fd < 0) {
      why = formatted(kNoTemporary, std::strerror(errno));
      return std::nullopt;
    }
  char setup[320];
  // A box from (10, 20) to (110, 70) gives a page of 100 by 50, shifted by (-10, -20) so that its
  // corner lies at the origin. showpage is saved and replaced by an empty procedure, so a picture
  // calling it does not end the page; the closing piece runs the saved one.
  std::snprintf(setup, sizeof setup,
                "%%!PS\n<< /PageSize [%.6f %.6f] >> setpagedevice %.6f %.6f translate\n"
                "userdict /KVEL$showpage /showpage load put userdict /showpage {} put\n",
                x2 - x1, y2 - y1, -x1, -y1);
  const std::string_view finish = "\nuserdict /KVEL$showpage get exec\n";
  for (std::string_view part : {std::string_view(setup), postscript, finish}) {
    std::size_t written = 0;
    while (written < part.size()) {
      ssize_t n = ::write(input.fd, part.data() + written, part.size() - written);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        why = formatted(kNoTemporary, std::strerror(errno));
        return std::nullopt;
      }
      written += static_cast<std::size_t>(n);
    }
  }
  const std::string output_option = "-sOutputFile=" + output.path;
  std::vector<std::string> arguments = {std::string(kGhostscriptProgram), "-q", "-dSAFER",
                                        "-dBATCH", "-dNOPAUSE",
                                        "-sDEVICE=pdfwrite", output_option, "-f", input.path};
  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must stay unchanged until the exec.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    why = formatted(kFailed, std::strerror(errno));
    return std::nullopt;
  }
  if (pid == 0) {
    // With /dev/null as input ghostscript cannot consume what is meant for this program; both its
    // outputs go to the file last_line reads.
    const int null_input = ::open("/dev/null", O_RDONLY);
    if (null_input >= 0) ::dup2(null_input, STDIN_FILENO);
    ::dup2(said.fd, STDOUT_FILENO);
    ::dup2(said.fd, STDERR_FILENO);
    // The limit outlasts the exec; a write past it raises SIGXFSZ, by which the parent recognises
    // a PDF that is too large.
    struct rlimit size {};
    size.rlim_cur = size.rlim_max = static_cast<rlim_t>(limits.max_pdf_bytes);
    ::setrlimit(RLIMIT_FSIZE, &size);
    // Counts processor time only; the parent's deadline also covers a child that merely waits.
    struct rlimit cpu {};
    cpu.rlim_cur = cpu.rlim_max = static_cast<rlim_t>(limits.seconds);
    ::setrlimit(RLIMIT_CPU, &cpu);
    // Options from the environment would come before ours (and could take -dSAFER back).
    ::unsetenv("GS_OPTIONS");
    ::execvp(argv[0], argv.data());
    ::_exit(kNotStarted);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  int status = 0;
  bool timed_out = false;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      why = formatted(kFailed, std::strerror(errno));
      return std::nullopt;
    }
    if (!timed_out && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      // The loop goes on after the kill until waitpid has collected the child, so no zombie
      // remains.
      timed_out = true;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (timed_out) {
    why = formatted(kTimedOut, limits.seconds);
    return std::nullopt;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) {
    // Shifting by 20 turns bytes into MB: 67108864 becomes 64.
    why = formatted(kTooLarge, limits.max_pdf_bytes >> 20);
    return std::nullopt;
  }
  // Tested before the general nonzero case, which would match 127 too and look for a ghostscript
  // message that does not exist.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotStarted) {
    why = kNotInstalled;
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = formatted(kFailed, last_line(said.fd).c_str());
    return std::nullopt;
  }
  std::string pdf;
  char buffer[1 << 16];
  ssize_t n = 0;
  ::lseek(output.fd, 0, SEEK_SET);
  while ((n = ::read(output.fd, buffer, sizeof buffer)) > 0) {
    if (pdf.size() + static_cast<std::size_t>(n) > limits.max_pdf_bytes) {
      why = formatted(kTooLarge, limits.max_pdf_bytes >> 20);
      return std::nullopt;
    }
    pdf.append(buffer, static_cast<std::size_t>(n));
  }
  // An exit status of 0 with nothing written still counts as a failure.
  if (pdf.empty()) {
    why = formatted(kFailed, last_line(said.fd).c_str());
    return std::nullopt;
  }
  return pdf;
}

}  // namespace kvel::platform
