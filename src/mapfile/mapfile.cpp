// Map file: the plain-text report of what went where, written into
// conv_settings.map_file. A write error is fatal: a map that stops in the
// middle would describe a conversion that never happened.
#include "mapfile/mapfile.h"

#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "diag/diag.h"
#include "output/outfile.h"
#include "output/output.h"
#include "select/select.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first range entry of a run carries the translation map heading.
bool map_heading_pending = true;

// The map opened by map_open; conv_settings.map_file is its stream.
outfile map_out;

// Each part of the map reaches the file before the conversion goes on, so
// that a full disk is reported where it happens, not at the end.
void map_checked() {
    if (!map_out.fp || map_out.fp != conv_settings.map_file) return;
    errno = 0;
    if (std::fflush(map_out.fp) != 0 || std::ferror(map_out.fp))
        outfile_fail(map_out, errno ? errno : EIO);
}

constexpr int MAP_LINE_WIDTH = 80;
const char MAP_INDENT[] = "             "; // 13 blanks: the contents column

void map_rule(std::FILE *fp, char c) {
    for (int i = 0; i < MAP_LINE_WIDTH; ++i)
        std::fputc(c, fp);
}

// Addresses and values are 32-bit target quantities.
unsigned x32(uint32_t v) {
    return static_cast<unsigned>(v);
}

void map_fill_line(std::FILE *fp, uint64_t from, uint32_t to, uint32_t fill) {
    std::fprintf(fp, "%08x..%08x   FILL = %08x\n", x32(static_cast<uint32_t>(from)), x32(to),
                 x32(fill));
}

bool has_flag(const sect_spec *s, uint16_t flag) {
    return (s->flags & flag) != 0;
}

// The entry of range r whose section has the lowest load address (signed, as
// the target's address arithmetic compares them); the earlier entry on a tie.
sect_spec *map_first_entry(const rom_range *r) {
    sect_spec *first = nullptr;
    for (sect_spec *s : sect_specs) {
        if (s->range != r || s->scn == nullptr) continue;
        if (first == nullptr ||
            static_cast<int32_t>(s->scn->s_vaddr) < static_cast<int32_t>(first->scn->s_vaddr))
            first = s;
    }
    return first;
}

// The entries of range r by start, the earlier entry first on a tie. The
// walk asks for the entry with the lowest start not below a bound that only
// grows, so it moves through this list once instead of searching all entries
// for every line.
class range_entries {
  public:
    explicit range_entries(const rom_range *r) {
        for (sect_spec *s : sect_specs)
            if (s->range == r) by_start.push_back(s);
        std::stable_sort(
            by_start.begin(), by_start.end(),
            [](const sect_spec *a, const sect_spec *b) { return a->start < b->start; });
    }
    // The entry with the lowest start not below b; b never decreases from one call to the next.
    sect_spec *next(uint64_t b) {
        while (at < by_start.size() && by_start[at]->start < b)
            ++at;
        return at < by_start.size() ? by_start[at] : nullptr;
    }

  private:
    std::vector<sect_spec *> by_start;
    std::size_t at = 0;
};

bool map_boot_incomplete(const rom_range *r) {
    for (const sect_spec *s : sect_specs)
        if (s->range == r && has_flag(s, SPEC_BOOT) && has_flag(s, SPEC_INCOMPLETE)) return true;
    return false;
}

void map_contents(std::FILE *fp, const rom_range *r, sect_spec *first) {
    const bool image = conv_settings.image;
    // 64 bits: an entry ending at 0xFFFFFFFF leaves nothing after it, not address 0.
    uint64_t b = r->origin;
    bool boot_line_pending = true;

    range_entries entries(r);
    std::fputs("\n   CONTENTS: ", fp);
    for (sect_spec *t = first; t != nullptr; t = entries.next(b)) {
        if (t != first) std::fputs(MAP_INDENT, fp);
        if (!has_flag(t, SPEC_BOOT)) {
            if (image && b != t->start) {
                map_fill_line(fp, b, t->start - 1, r->fill);
                std::fputs(MAP_INDENT, fp);
            }
            std::fprintf(fp, "%08x..%08x   %s", x32(t->start), x32(t->end_addr), t->name.c_str());
            if (has_flag(t, SPEC_INCOMPLETE)) std::fputs(" (INCOMPLETE)", fp);
            std::fputc('\n', fp);
        } else {
            if (boot_line_pending) {
                if (image && b != t->start) {
                    map_fill_line(fp, b, t->start - 1, r->fill);
                    std::fputs(MAP_INDENT, fp);
                }
                std::fprintf(fp, "%08x..%08x   BOOT TABLE", x32(conv_settings.bootorg),
                             x32(boot_addr - 1));
                if (map_boot_incomplete(r)) std::fputs(" (INCOMPLETE)", fp);
                std::fputc('\n', fp);
                std::fputs(MAP_INDENT, fp);
                boot_line_pending = false;
            }
            std::fprintf(fp, " %19s : ", t->name.c_str());
            if (has_flag(t, SPEC_MAP_LISTED))
                std::fputs("(continued)\n", fp);
            else if (t->scn != nullptr)
                std::fprintf(fp, "btad=%08x  dest=%08x size=%08x\n", x32(t->start),
                             x32(t->scn->s_vaddr), x32(t->scn->s_size));
            else
                std::fprintf(fp, "btad=%08x  dest=%08x size=%08x\n", x32(t->start), 0u, 0u);
        }
        // The walk must move forward even for an entry whose end lies below its
        // start, or it would find that entry again and never end.
        uint64_t after = static_cast<uint64_t>(t->end_addr) + 1;
        uint64_t past_start = static_cast<uint64_t>(t->start) + 1;
        b = after > past_start ? after : past_start;
        t->flags |= SPEC_MAP_LISTED;
    }
    if (image && b <= r->end) {
        std::fputs(MAP_INDENT, fp);
        map_fill_line(fp, b, r->end, r->fill);
    }
}

} // namespace

void mapfile_reset() {
    map_heading_pending = true;
}

void map_open() {
    const std::string &name = conv_settings.map_name;
    if (name.empty()) return;
    if (!outfile_open(map_out, name, false, OUTFILE_MAP)) {
        diag_message(MSG_WARNING, "cannot open map file '%s': %s", name.c_str(),
                     std::strerror(errno));
        return;
    }
    conv_settings.map_file = map_out.fp;
}

void map_finish() {
    if (!map_out.fp) return;
    conv_settings.map_file = nullptr;
    outfile_finish(map_out);
}

void map_write_header() {
    std::FILE *fp = conv_settings.map_file;
    if (fp == nullptr) return;
    const conv_settings_t &cs = conv_settings;
    std::string version = std::string(romcast_version) + romcast_build_code;
    int title_width = 79 - static_cast<int>(version.size());

    map_rule(fp, '*');
    std::fputc('\n', fp);
    std::fprintf(fp, "%-*s %s\n", title_width, romcast_title, version.c_str());
    map_rule(fp, '*');
    std::fputc('\n', fp);
    std::fprintf(fp, "\nINPUT FILE NAME: <%s>\n", coff_name.c_str());
    const char *format_name = "";
    if (cs.format >= 0 && cs.format < OUT_FORMAT_COUNT && out_formats[cs.format].name != nullptr)
        format_name = out_formats[cs.format].name;
    std::fprintf(fp, "OUTPUT FORMAT:   %s\n", format_name);
    std::fputs("\nPHYSICAL MEMORY PARAMETERS\n", fp);
    std::fprintf(fp, "   Default data width   :  %2d\n", cs.datawidth * 8);
    std::fprintf(fp, "   Default memory width :  %2d", cs.memwidth * 8);
    if (cs.datawidth > cs.memwidth)
        std::fputs(cs.order == ORDER_MS ? " (MS-->LS)" : " (LS-->MS)", fp);
    std::fputc('\n', fp);
    std::fprintf(fp, "   Default output width :  %2d\n", cs.romwidth * 8);

    bool boot_loaded = false;
    for (const sect_spec *s : sect_specs)
        if (s->scn != nullptr && has_flag(s, SPEC_BOOT)) boot_loaded = true;
    if (boot_loaded) {
        std::fputs("\nBOOT LOADER PARAMETERS\n", fp);
        std::fprintf(fp, "   Table Address: 0x%04x, PAGE %d\n", x32(cs.bootorg), cs.bootpage);
        std::fprintf(fp, "   Entry Point  : 0x%04x", x32(cs.entry_point));
        if (cs.has_entry_symbol) std::fprintf(fp, "  (%s)", cs.entry_symbol.c_str());
        std::fputc('\n', fp);
    }
    map_checked();
}

void map_write_range() {
    std::FILE *fp = conv_settings.map_file;
    const rom_range *r = cur_range;
    if (fp == nullptr || r == nullptr) return;

    if (map_heading_pending) {
        std::fputs("\n\nOUTPUT TRANSLATION MAP", fp);
        map_heading_pending = false;
    }
    std::fputc('\n', fp);
    map_rule(fp, '-');
    std::fputc('\n', fp);
    std::fprintf(fp, "%08x..%08x  Page=%d  Memory Width=%d  ROM Width=%d", x32(r->origin),
                 x32(r->end), r->page, r->memwidth * 8, r->romwidth * 8);
    if (std::strcmp(r->name, "*DEFAULT*") != 0) std::fprintf(fp, "  \"%s\"", r->name);
    std::fputc('\n', fp);
    map_rule(fp, '-');
    std::fputc('\n', fp);

    sect_spec *first = map_first_entry(r);
    if (first == nullptr && !conv_settings.image) {
        std::fputs("   NO CONTENTS\n", fp);
        map_checked();
        return;
    }

    std::fputs("   OUTPUT FILES: ", fp);
    std::size_t nfiles = r->nfiles > 0 ? static_cast<std::size_t>(r->nfiles) : 0;
    if (nfiles > r->files.size()) nfiles = r->files.size();
    for (std::size_t i = 0; i < nfiles; ++i) {
        if (i > 0) std::fputs("                 ", fp); // 17 blanks: under the first name
        int lane_bits = 8 * r->romwidth;
        std::fprintf(fp, "%s [b%d..b%d]\n", r->files[i].c_str(), lane_bits * static_cast<int>(i),
                     lane_bits * static_cast<int>(i + 1) - 1);
    }

    if (first != nullptr) map_contents(fp, r, first);
    map_checked();
}
