// hdrpatch: rewrites the header of a scenario file (a text file of
// hexadecimal words) and copies the rest to standard output.
//
//   hdrpatch <scenario file> <0xoffset>
//
// The first line's five words w1..w5 become "w1 w2 900000 w4 w5+2", followed by
// the length word 0x<4*w5> and a zero word; every later line is copied except
// blank lines and lines that begin with a space. The offset argument must be
// present but is not used. The program's messages go to standard output; only
// a failure of standard output itself is reported on standard error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t HEADER_WORD3 = 0x900000;

// A CR LF line end reads as LF: a file edited with CR LF line ends gives the
// same output as with LF, here as on Windows, where text-mode reading folds them.
void fold_crlf(std::string &line) {
    const std::size_t n = line.size();
    if (n >= 2 && line[n - 2] == '\r') line.erase(n - 2, 1);
}

// Lines are read with their length, never as C strings: a NUL byte is data
// like any other and must neither end a line early nor glue the next one on.
struct line_reader {
    std::FILE *in;
    std::vector<char> buf = std::vector<char>(64 * 1024);
    std::size_t pos = 0;
    std::size_t len = 0;
    bool failed = false; // a read error, as opposed to the end of the file

    // The next line with its line end, if it has one; false when nothing is left.
    bool next(std::string &line) {
        line.clear();
        for (;;) {
            if (pos == len) {
                pos = 0;
                len = std::fread(buf.data(), 1, buf.size(), in);
                if (len == 0) {
                    failed = std::ferror(in) != 0;
                    return !line.empty();
                }
            }
            const char *start = buf.data() + pos;
            const void *nl = std::memchr(start, '\n', len - pos);
            const std::size_t n =
                nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - start) + 1
                   : len - pos;
            line.append(start, n);
            pos += n;
            if (nl) {
                fold_crlf(line);
                return true;
            }
        }
    }
};

// The first failure of standard output, kept until the end: a full disk or a
// closed pipe must not pass for a complete copy.
int out_errno;

void put(const char *data, std::size_t size) {
    if (out_errno != 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size) out_errno = errno != 0 ? errno : EIO;
}

void put(const std::string &s) {
    put(s.data(), s.size());
}

template <typename... Args> std::string format(const char *fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// Blank lines are dropped (a CR LF line end has been read as LF by now).
bool is_blank(const std::string &line) {
    return line == "\n";
}

int patch(int argc, char **argv) {
    if (argc != 3) {
        put(format("error: please specify scenario file\n %s <scenario file> <0xoffset>\n",
                   argv[0] ? argv[0] : "hdrpatch"));
        return 1;
    }
    const char *name = argv[1];
    std::FILE *in = std::fopen(name, "r");
    if (!in) {
        put(format("error: cannot open input file %s\n", name));
        return 1;
    }
    line_reader reader{in};
    std::string line;
    const bool have_header = reader.next(line);
    // Some systems open a directory like a file and fail only on the first
    // read: that file cannot be opened as a scenario, it is not empty.
    if (!have_header && reader.failed) {
        std::fclose(in);
        put(format("error: cannot open input file %s\n", name));
        return 1;
    }
    // A header without its five words would patch in values nobody gave.
    if (!have_header) {
        std::fclose(in);
        put(format("error: scenario file %s is empty\n", name));
        return 1;
    }
    unsigned int w[5];
    if (std::sscanf(line.c_str(), "%X %X %X %X %X", &w[0], &w[1], &w[2], &w[3], &w[4]) != 5) {
        std::fclose(in);
        put(format("error: first line of scenario file %s must hold five hexadecimal words\n",
                   name));
        return 1;
    }

    const uint32_t count = static_cast<uint32_t>(w[4]) + 2;
    const uint32_t length = count * 4 - 8;
    put(format("%x %x %x %x %x\n", w[0], w[1], HEADER_WORD3, w[3], count));
    put(format("0x%08x\n", length));
    put("0x00000000\n");

    // A read error later in the file ends the copy like its end.
    while (out_errno == 0 && reader.next(line))
        if (!is_blank(line) && line[0] != ' ') put(line);
    std::fclose(in);
    return 0;
}

// Output still in the stream's buffer is written only now, so a failure may
// show first at this flush or close.
int finish_output(int status) {
    errno = 0;
    if (out_errno == 0 && std::fflush(stdout) != 0) out_errno = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && out_errno == 0) out_errno = errno != 0 ? errno : EIO;
    if (out_errno == 0) return status;
    std::fprintf(stderr, "error: cannot write to standard output: %s\n", std::strerror(out_errno));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    return finish_output(patch(argc, argv));
}
