// hdrpatch: rewrites the header of a scenario file (a text file of
// hexadecimal words) and copies the rest to standard output.
//
//   hdrpatch <scenario file> <0xoffset>
//
// The first line's five words w1..w5 become "w1 w2 900000 w4 w5+2", followed by
// the length word 0x<4*w5> and a zero word; every later line is copied except
// blank lines and lines that begin with a space. The offset argument must be
// present but is not used. All messages go to standard output.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Lines are read in pieces of at most this many characters.
constexpr int PIECE_SIZE = 1024;

constexpr uint32_t HEADER_WORD3 = 0x900000;

bool ends_line(const char *piece) {
    std::size_t n = std::strlen(piece);
    return n > 0 && piece[n - 1] == '\n';
}

bool is_blank(const char *line) {
    return std::strcmp(line, "\n") == 0;
}

// Reads the next piece like fgets, with a CR LF line end read as LF: a file
// edited with CR LF line ends gives the same output as with LF, here as on
// Windows, where text-mode reading folds them.
char *read_piece(char *piece, int size, std::FILE *in) {
    if (!std::fgets(piece, size, in)) return nullptr;
    std::size_t n = std::strlen(piece);
    if (n >= 2 && piece[n - 2] == '\r' && piece[n - 1] == '\n') {
        piece[n - 2] = '\n';
        piece[n - 1] = '\0';
    } else if (n >= 1 && piece[n - 1] == '\r') {
        // The piece ends between the CR and its LF.
        int c = std::getc(in);
        if (c == '\n')
            piece[n - 1] = '\n';
        else if (c != EOF)
            std::ungetc(c, in);
    }
    return piece;
}

// A header without its five words would patch in values nobody gave.
int fail_header(const char *format, const char *name) {
    std::printf(format, name);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::printf("error: please specify scenario file\n %s <scenario file> <0xoffset>\n",
                    argv[0] ? argv[0] : "hdrpatch");
        return 1;
    }
    std::FILE *in = std::fopen(argv[1], "r");
    if (!in) {
        std::printf("error: cannot open input file %s\n", argv[1]);
        return 1;
    }

    char piece[PIECE_SIZE];
    if (!read_piece(piece, sizeof piece, in))
        return fail_header("error: scenario file %s is empty\n", argv[1]);
    unsigned int w[5];
    if (std::sscanf(piece, "%X %X %X %X %X", &w[0], &w[1], &w[2], &w[3], &w[4]) != 5)
        return fail_header(
            "error: first line of scenario file %s must hold five hexadecimal words\n", argv[1]);
    // The rest of an over-long header line belongs to the header being replaced.
    bool at_line_start = ends_line(piece);
    while (!at_line_start && read_piece(piece, sizeof piece, in))
        at_line_start = ends_line(piece);

    const uint32_t count = static_cast<uint32_t>(w[4]) + 2;
    const uint32_t length = count * 4 - 8;
    std::printf("%x %x %x %x %x\n", w[0], w[1], HEADER_WORD3, w[3], count);
    std::printf("0x%08x\n", length);
    std::printf("0x00000000\n");

    // The line rules look at the start of each line; the later pieces of a
    // long line are part of it and copied as they are.
    at_line_start = true;
    while (read_piece(piece, sizeof piece, in)) {
        const bool keep = !at_line_start || (!is_blank(piece) && piece[0] != ' ');
        if (keep) std::fputs(piece, stdout);
        at_line_start = ends_line(piece);
    }
    std::fclose(in);
    return 0;
}
