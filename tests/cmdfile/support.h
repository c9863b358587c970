// Parsing small command files and describing what they configured.
#pragma once

#include "support/run.h"

#include "cmdfile/grammar.h"
#include "cmdfile/lexer.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

struct parse_outcome {
    int result = -1;
    std::string out; // position displays
    std::string err; // messages
    std::string config;
};

// The ranges and entries that the parse left, one line each; a range still
// pending (cut short) is not listed.
inline std::string describe_config() {
    std::string text;
    char line[200];
    for (const rom_range *r : rom_ranges) {
        std::snprintf(line, sizeof line,
                      "range %s page %d origin %x length %x romwidth %d memwidth %d", r->name,
                      r->page, r->origin, r->length, r->romwidth, r->memwidth);
        text += line;
        if (r->fill_set) {
            std::snprintf(line, sizeof line, " fill %x", r->fill);
            text += line;
        }
        if (!r->files.empty()) {
            text += " files";
            for (const std::string &f : r->files)
                text += " " + f;
        }
        text += "\n";
    }
    for (const sect_spec *s : sect_specs) {
        std::snprintf(line, sizeof line, "section %s", s->name.c_str());
        text += line;
        if (s->paddr != ALL_ONES) {
            std::snprintf(line, sizeof line, " paddr %x", s->paddr);
            text += line;
        }
        if (s->datawidth != -1) {
            std::snprintf(line, sizeof line, " datawidth %d", s->datawidth);
            text += line;
        }
        if (s->flags & SPEC_BOOT) text += " boot";
        text += "\n";
    }
    return text;
}

// Fresh run state, then the text parsed as the command file "t.cmd" (written
// into dir), as add_input_file would do it.
inline parse_outcome parse_text(const scratch_dir &dir, const std::string &text) {
    set_defaults();
    lex_init_classes();
    const std::string path = dir.file("t.cmd");
    write_file(path, text);
    cmd_file = std::fopen(path.c_str(), "r");
    EXPECT_NE(cmd_file, nullptr);
    cmd_name = "t.cmd";
    lex_reset();
    parse_outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    o.result = parse_command_file();
    std::fflush(stdout);
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    std::fclose(cmd_file);
    cmd_file = nullptr;
    cmd_name = nullptr;
    o.config = describe_config();
    return o;
}

// The position display of lex_show_position: the line up to the token read
// last, and a caret under the character after it.
inline std::string caret(const std::string &line_before) {
    return line_before + "\n" + std::string(line_before.size(), ' ') + "^\n";
}

inline std::string syntax_error(int line) {
    return "\"t.cmd\", line " + std::to_string(line) + ":   ERROR: syntax error\n";
}
