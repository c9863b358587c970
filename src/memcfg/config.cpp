// Completion of the configuration once all arguments are read: the default
// range, widths and fill from the settings, and the name of every output file.
#include "memcfg/memcfg.h"

#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "mapfile/mapfile.h"
#include "output/output.h"
#include "paths/fsys.h"
#include "paths/paths.h"

#include <string>
#include <utility>

namespace {

// Widths are kept in bytes and reported in bits, as 32-bit values.
int bits(int32_t bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes) * 8u);
}

std::string generated_name(int position, int lane) {
    std::string base;
    split_path(coff_name.c_str(), nullptr, &base, nullptr);
    std::string ext = out_formats[conv_settings.format].ext;
    if (conv_settings.format != FMT_QV_TXT) {
        ext.resize(2);
        if (rom_ranges.size() != 1) ext += std::to_string(position);
        ext += std::to_string(lane);
    }
    add_extension(base, ext.c_str(), true);
    return base;
}

// Where a name's data would go: the file itself when it exists, otherwise
// its directory and base name, so that "prog.i0" and "./prog.i0" meet even
// before either exists.
struct file_key {
    fsys_id id;
    std::string base; // empty for an existing file
    bool operator==(const file_key &) const = default;
};

bool key_of(const std::string &name, file_key &key) {
    if (fsys_identify(name, key.id)) {
        key.base.clear();
        return true;
    }
    std::string target = fsys_resolve_links(name);
    std::string dir = fsys_dir_of(target);
    if (!fsys_identify(dir, key.id)) return false;
    key.base = fsys_base_of(target);
    return true;
}

// Two lanes writing one file would leave only the last lane's data, and an
// output (or the map) over an input destroys what is being converted: refuse
// both before any file is opened or truncated.
void check_output_names() {
    std::vector<const std::string *> outputs;
    for (const rom_range *r : rom_ranges)
        for (int32_t j = 0; j < r->nfiles; ++j)
            outputs.push_back(&r->files[j]);
    if (!conv_settings.map_name.empty()) outputs.push_back(&conv_settings.map_name);

    std::vector<std::pair<const std::string *, fsys_id>> inputs;
    for (const std::string &name : input_file_names) {
        fsys_id id;
        if (fsys_identify(name, id)) inputs.emplace_back(&name, id);
    }

    std::vector<file_key> seen;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::string &name = *outputs[k];
        for (std::size_t m = 0; m < k; ++m)
            if (*outputs[m] == name)
                diag_message(MSG_FATAL, "output file %s is named more than once", name.c_str());
        file_key key;
        if (!key_of(name, key)) continue;
        if (key.base.empty())
            for (const auto &[input, in] : inputs)
                if (in == key.id)
                    diag_message(MSG_FATAL, "output file %s would overwrite input file %s",
                                 name.c_str(), input->c_str());
        for (const file_key &other : seen)
            if (other == key)
                diag_message(MSG_FATAL, "output file %s is named more than once", name.c_str());
        seen.push_back(key);
    }
}

} // namespace

void range_assign_files(rom_range *range, int position) {
    const int32_t mw = range->memwidth;
    const int32_t rw = range->romwidth;
    // A zero or negative width (possible from the command-line settings) divides nothing.
    if (mw <= 0 || rw <= 0 || (mw > rw && mw % rw != 0) || (mw < rw && rw % mw != 0))
        diag_message(MSG_FATAL, "memwidth(%d) not a factor of romwidth(%d)", bits(mw), bits(rw));

    const int32_t n = mw > rw ? mw / rw : 1;
    // The output engine drives at most OUT_MAX_CTX files per range.
    if (n > OUT_MAX_CTX)
        diag_message(MSG_FATAL, "memwidth(%d) of %s needs more than %d ROMs of romwidth(%d)",
                     bits(mw), range->name, OUT_MAX_CTX, bits(rw));

    const int32_t given = range->nfiles;
    if (given > n) {
        diag_message(MSG_WARNING, "too many output files for %s (%d given, %d used)", range->name,
                     given, n);
    } else if (given < n) {
        if (given > 0)
            diag_message(MSG_ERROR, "not enough output files for %s (%d given, %d needed)",
                         range->name, given, n);
        cur_range = range;
        for (int32_t j = given; j < n; ++j) {
            std::deque<std::string> &queue = conv_settings.out_names;
            if (!queue.empty()) {
                range_add_file(queue.front().c_str());
                queue.pop_front();
            } else {
                range_add_file(generated_name(position, j).c_str());
            }
        }
    }
    range->nfiles = n;
}

void config_finish() {
    if (rom_ranges.empty()) {
        if (conv_settings.image) diag_message(MSG_ERROR, "-image requires ROMS directive");
        range_new("*DEFAULT*");
        cur_range->origin = 0;
        cur_range->page = 0;
        cur_range->end = ALL_ONES;
        cur_range->length = cur_range->end - cur_range->origin + 1;
        cur_range->romwidth = conv_settings.romwidth;
        cur_range->memwidth = conv_settings.memwidth;
        range_finish();
    }

    const int min_width = out_formats[conv_settings.format].min_width;
    int position = 0;
    for (rom_range *r : rom_ranges) {
        if (r->romwidth == -1) r->romwidth = conv_settings.romwidth;
        if (r->romwidth < min_width) r->romwidth = min_width;
        if (r->memwidth == -1)
            r->memwidth = conv_settings.memwidth > min_width ? conv_settings.memwidth : min_width;
        if (!r->fill_set) r->fill = conv_settings.fill;
        range_assign_files(r, position++);
    }

    if (conv_settings.zero && !conv_settings.image) {
        diag_message(MSG_WARNING, "-zero requires -image: ignored");
        conv_settings.zero = false;
    }

    check_output_names();
    map_open();
}
