// Command-file lexer. One lexer state serves the grammar, option values read
// from a command file and option values given as command-line words.
#include "cmdfile/lexer.h"

#include "diag/diag.h"
#include "driver/driver.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

lex_value_t lex_value;
int cmd_line_no;
lex_context_t lex_context = LEX_OUTSIDE;

namespace {

// Name characters among the 7-bit codes. The colon is one only outside a
// directive (see is_name_char), so that c:\rom\a.hex is one file name while
// EPROM1: inside ROMS ends the range name.
constexpr std::array<bool, 128> make_name_classes() {
    std::array<bool, 128> classes{};
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = true;
    for (const char *p = "/._$[]~:\\"; *p != '\0'; ++p)
        classes[static_cast<unsigned char>(*p)] = true;
    return classes;
}

constexpr std::array<bool, 128> name_classes = make_name_classes();

// The current line piece. File lines arrive in pieces of at most
// LEX_LINE_MAX characters; a command-line value is held whole, however long,
// so that a long file name is never cut.
std::string line;
std::size_t pos = 0;
bool in_comment = false;
bool from_string = false; // the line is a command-line word: no more lines

std::deque<std::string> string_pool;

struct keyword {
    const char *spelling;
    int token;
};

constexpr keyword keywords[] = {
    {"ROMS", ROMS},
    {"SECTIONS", SECTIONS},
    {"PAGE", PAGE},
    {"page", PAGE},
    {"ORIGIN", ORIGIN},
    {"origin", ORIGIN},
    {"org", ORIGIN},
    {"o", ORIGIN},
    {"LENGTH", LENGTH},
    {"length", LENGTH},
    {"len", LENGTH},
    {"l", LENGTH},
    {"ROMWIDTH", ROMWIDTH},
    {"romwidth", ROMWIDTH},
    {"WIDTH", ROMWIDTH},
    {"width", ROMWIDTH},
    {"w", ROMWIDTH},
    {"MEMWIDTH", MEMWIDTH},
    {"memwidth", MEMWIDTH},
    {"MWIDTH", MEMWIDTH},
    {"mwidth", MEMWIDTH},
    {"mw", MEMWIDTH},
    {"FILL", FILL},
    {"fill", FILL},
    {"f", FILL},
    {"FILES", FILES},
    {"files", FILES},
    {"BOOT", BOOT},
    {"boot", BOOT},
    {"PADDR", PADDR},
    {"paddr", PADDR},
    {"DATAWIDTH", DATAWIDTH},
    {"datawidth", DATAWIDTH},
    {"DWIDTH", DATAWIDTH},
    {"dwidth", DATAWIDTH},
    {"dw", DATAWIDTH},
};

char at(std::size_t i) {
    return i < line.size() ? line[i] : '\0';
}

bool is_name_char(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 128 || !name_classes[c]) return false;
    return c != ':' || lex_context == LEX_OUTSIDE;
}

bool is_line_end(char c) {
    return c == '\0' || c == '\n' || c == '\r';
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads the next piece of the command file into the line. On end of file or
// a read error the old line stays, so the position display still shows the
// text the grammar saw last.
bool read_line() {
    if (from_string || cmd_file == nullptr) return false;
    char buf[LEX_LINE_MAX + 1];
    if (std::fgets(buf, sizeof buf, cmd_file) == nullptr) return false;
    line.assign(buf); // a NUL byte ends the line's text like a line end
    pos = 0;
    ++cmd_line_no;
    return true;
}

// Skips blanks, comments and line ends; false when the input is exhausted.
bool skip_blanks() {
    for (;;) {
        char c = at(pos);
        if (is_line_end(c)) {
            if (!read_line()) return false;
            continue;
        }
        if (in_comment) {
            if (c == '*' && at(pos + 1) == '/') {
                in_comment = false;
                pos += 2;
            } else {
                ++pos;
            }
            continue;
        }
        if (c == ' ') {
            ++pos;
        } else if (c == '\t' || c == '\f') {
            line[pos++] = ' '; // keeps the caret of lex_show_position in its column
        } else if (c == '/' && at(pos + 1) == '*') {
            in_comment = true;
            pos += 2;
        } else {
            return true;
        }
    }
}

int keyword_token(const std::string &text) {
    for (const keyword &k : keywords) {
        if (lex_context == LEX_OUTSIDE && k.token != ROMS && k.token != SECTIONS) continue;
        if (text == k.spelling) return k.token;
    }
    return 0;
}

int name_token(const std::string &text) {
    if (int kw = keyword_token(text)) return kw;
    lex_value.text = string_pool_add(text.data(), text.size());
    return NAME;
}

uint32_t read_digits(std::size_t from, std::size_t to, uint32_t base) {
    uint32_t value = 0;
    for (std::size_t i = from; i < to; ++i)
        value = value * base + static_cast<uint32_t>(digit_value(line[i]));
    return value;
}

int scan_number() {
    uint32_t base = 10;
    std::size_t start = pos;
    if (at(pos) == '0' && at(pos + 1) == 'x' && digit_value(at(pos + 2)) >= 0) {
        base = 16;
        start = pos + 2;
    } else if (at(pos) == '0' && at(pos + 1) >= '0' && at(pos + 1) <= '7') {
        base = 8;
        start = pos + 1;
    }
    std::size_t end = start;
    bool all_octal = true;
    while (digit_value(at(end)) >= 0) {
        if (at(end) < '0' || at(end) > '7') all_octal = false;
        ++end;
    }
    char suffix = at(end);
    if (base == 16) {
        lex_value.number = read_digits(start, end, 16);
        pos = end;
    } else if (suffix == 'H' || suffix == 'h') {
        lex_value.number = read_digits(start, end, 16);
        pos = end + 1;
    } else if ((suffix == 'Q' || suffix == 'q') && all_octal) {
        lex_value.number = read_digits(start, end, 8);
        pos = end + 1;
    } else {
        // The number ends at the first character that is not a digit of its
        // base: 1a2 is 1 and the name a2, never a value made of "1a".
        std::size_t stop = start;
        while (stop < end && static_cast<uint32_t>(digit_value(line[stop])) < base)
            ++stop;
        lex_value.number = read_digits(start, stop, base);
        pos = stop;
    }
    return NUMBER;
}

int scan_quoted() {
    std::size_t start = ++pos;
    while (true) {
        char c = at(pos);
        if (c == '"' || c == '\n' || c == '\f' || c == '\0') break;
        ++pos;
    }
    std::string text = line.substr(start, pos - start);
    if (at(pos) == '"') ++pos;
    return name_token(text);
}

int scan_name() {
    std::size_t start = pos;
    while (is_name_char(at(pos))) {
        char c = at(pos);
        if ((c == ':' || c == '/') && !is_name_char(at(pos + 1))) break;
        ++pos;
    }
    return name_token(line.substr(start, pos - start));
}

// Scans one token at the position; -1 when the character is illegal.
int scan_token() {
    char c = at(pos);
    if (c >= '0' && c <= '9') return scan_number();
    bool lone = (c == '.' || c == '/' || c == ':') && !is_name_char(at(pos + 1));
    if (is_name_char(c) && !lone) return scan_name();
    if (c == '"') return scan_quoted();
    if (std::strchr("(),-:={}", c) != nullptr && c != '\0') {
        ++pos;
        return static_cast<unsigned char>(c);
    }
    diag_message(MSG_ERROR, "illegal input character: 0x%02X",
                 static_cast<unsigned>(static_cast<unsigned char>(c)));
    if (pos < line.size()) ++pos;
    return -1;
}

} // namespace

// Kept as the start-up step of the run; the classes themselves are a
// constant table.
void lex_init_classes() {
    lex_reset();
}

void lex_reset() {
    lex_context = LEX_OUTSIDE;
    line.clear();
    pos = 0;
    cmd_line_no = 0;
    // A comment left open in one input must not swallow the next one.
    in_comment = false;
    from_string = false;
}

void lex_enter_directive() {
    lex_context = LEX_DIRECTIVE;
}

void lex_leave_directive() {
    lex_context = LEX_OUTSIDE;
}

int lex_token() {
    for (;;) {
        if (!skip_blanks()) return TOK_EOF;
        int token = scan_token();
        if (token >= 0) return token;
    }
}

bool lex_word() {
    if (!skip_blanks()) return false;
    std::size_t start = pos;
    while (true) {
        char c = at(pos);
        if (c == '\0' || c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r') break;
        ++pos;
    }
    lex_value.text = string_pool_add(line.data() + start, pos - start);
    return true;
}

int lex_from_string(const char *text, bool want_word) {
    line.assign(text);
    pos = 0;
    from_string = true;
    in_comment = false;
    lex_context = LEX_OUTSIDE;
    cmd_line_no = 0;
    if (want_word) return lex_word() ? 1 : 0;
    int token = scan_token();
    return token >= 0 ? token : TOK_EOF;
}

void lex_show_position() {
    std::size_t n = pos < line.size() ? pos : line.size();
    std::fwrite(line.data(), 1, n, stdout);
    std::fputc('\n', stdout);
    for (std::size_t i = 0; i < n; ++i)
        std::fputc(' ', stdout);
    std::fputs("^\n", stdout);
}

void string_pool_clear() {
    string_pool.clear();
}

const char *string_pool_add(const char *text, std::size_t len) {
    string_pool.emplace_back(text, len);
    return string_pool.back().c_str();
}
