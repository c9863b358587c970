// Diagnostics: every message of the converter goes through diag_message, so
// that prefix, severity word, wrapping and stream order are the same everywhere.
#include "diag/diag.h"

#include "cmdfile/lexer.h"
#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "output/outfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdlib>
#include <string>

int worst_severity = 0;
void (*diag_exit_hook)(int status) = nullptr;

namespace {

// Console width the layout wraps to.
constexpr std::size_t LINE_WIDTH = 80;
// A head this long leaves too little room; the text then starts on its own line.
constexpr std::size_t HEAD_ALONE = 65;
constexpr std::size_t HEAD_ALONE_INDENT = 9;

// The words keep their leading blanks so that INFO, WARNING and ERROR line up.
const char *severity_word(int severity) {
    switch (severity) {
    case MSG_INFO:
        return "   INFO:";
    case MSG_WARNING:
        return "WARNING:";
    case MSG_ERROR:
        return "  ERROR:";
    case MSG_FATAL:
        return "FATAL ERROR:";
    case MSG_INTERNAL:
        return "INTERNAL ERROR:";
    default:
        return "";
    }
}

std::string vformat(const char *format, va_list args) {
    va_list probe;
    va_copy(probe, args);
    int n = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string format_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return s;
}

// The reason of the first failed flush of standard output: the stream keeps
// only an error flag, and the exit check reports the reason.
int stdout_errno = 0;

void flush_stdout() {
    errno = 0;
    if (std::fflush(stdout) != 0 && stdout_errno == 0) stdout_errno = errno;
}

std::string origin_prefix() {
    if (cmd_name) return format_text("\"%s\", line %d: ", cmd_name, cmd_line_no);
    return ">> ";
}

} // namespace

// Composes the whole message first, so that it reaches the stream in one write.
void diag_layout(std::FILE *stream, const char *head, const char *text) {
    const std::string t = text ? text : "";
    const std::size_t len = t.size();
    std::string out = head ? head : "";

    std::size_t w = out.size() + 1;
    if (w > HEAD_ALONE) {
        out += '\n';
        out.append(HEAD_ALONE_INDENT, ' ');
        w = HEAD_ALONE_INDENT + 2;
    } else {
        out += ' ';
    }
    const std::size_t room = LINE_WIDTH - w;

    std::size_t i = 0;
    std::size_t b = room < len ? room : len;
    while (i < len) {
        if (b >= len) {
            out.append(t, i, len - i);
            break;
        }
        // Break at the last blank that keeps the line within its room; a word
        // longer than the room is written whole and broken after it.
        std::size_t j = b;
        while (j > i && t[j] != ' ')
            --j;
        if (j == i) {
            j = t.find(' ', b);
            if (j == std::string::npos) {
                out.append(t, i, len - i);
                break;
            }
        }
        out.append(t, i, j - i);
        i = j + 1;
        b = j + room;
        if (i < len) {
            out += '\n';
            out.append(w, ' ');
        }
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stream);
}

void diag_message(int severity, const char *format, ...) {
    if (conv_settings.quiet > 1 && (severity == MSG_INFO || severity == MSG_WARNING)) return;
    flush_stdout();
    std::fflush(stderr);

    std::string head = origin_prefix() + severity_word(severity);

    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    if (severity == MSG_FATAL) text += " (aborting)";

    flush_stdout();
    diag_layout(stderr, head.c_str(), text.c_str());
    std::fflush(stderr);

    if (severity == MSG_FATAL || severity == MSG_INTERNAL) diag_exit(1);
    if (severity > worst_severity) worst_severity = severity;
}

void diag_exit(int status) {
    // An early end must not leave a half-written file under a final name.
    outfile_abandon_all();
    if (!diag_check_stdout() && status == 0) status = 1;
    if (diag_exit_hook) diag_exit_hook(status);
    std::exit(status);
}

bool diag_check_stdout() {
    flush_stdout();
    if (!std::ferror(stdout)) return true;
    // A failure in an implicit flush (a full buffer) leaves no reason behind.
    int err = stdout_errno ? stdout_errno : EIO;
    std::clearerr(stdout);
    stdout_errno = 0;
    diag_message(MSG_ERROR, "cannot write standard output: %s", std::strerror(err));
    return false;
}

void report_load_error() {
    const char *text = nullptr;
    switch (load_error) {
    case LOAD_ERR_READ:
        text = "error reading COFF file";
        break;
    case LOAD_ERR_MAGIC:
        text = "COFF file has wrong magic number";
        break;
    case LOAD_ERR_SYMBOLS:
        text = "symbol read error";
        break;
    case LOAD_ERR_MEMORY:
        text = "out of memory";
        break;
    case LOAD_ERR_WRITE:
        text = "error writing target memory";
        break;
    default:
        return;
    }
    diag_message(MSG_FATAL, "%s", text);
}

void trace_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void *chk_malloc(std::size_t size) {
    // malloc(0) may legally return null; that is not a failure here.
    void *block = std::malloc(size ? size : 1);
    if (!block) diag_message(MSG_FATAL, "out of memory");
    return block;
}
