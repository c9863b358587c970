// File-name utilities: the converter derives output names from the input
// name, so splitting and extension handling must agree with the platform's
// paths (backslash, '/' and drive colons).
#include "paths/paths.h"

#include <cstring>

namespace {

std::string cut(const std::string &s) {
    return s.size() > PATH_PART_MAX ? s.substr(0, PATH_PART_MAX) : s;
}

} // namespace

void split_path(const char *path, std::string *dir, std::string *base, std::string *ext) {
    if (dir) dir->clear();
    if (base) base->clear();
    if (ext) ext->clear();
    if (!path || !*path) return;

    const std::string p = path;
    const std::size_t sep = p.find_last_of("\\/:");
    const std::size_t comp = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = p.rfind('.');
    const bool has_dot = dot != std::string::npos && dot >= comp;
    // The extension starts after the dot; the base name runs up to it.
    const std::size_t ext_start = has_dot ? dot + 1 : p.size();
    const std::string extension = cut(p.substr(ext_start));

    if (dir) {
        *dir = cut(p.substr(0, comp));
        for (char &c : *dir)
            if (c == '/') c = '\\';
    }
    if (base) {
        // Cut first, then drop the dot's place: a long name with an extension
        // keeps one character less, as the name buffers always did.
        *base = cut(p.substr(comp, ext_start - comp));
        if (!extension.empty()) base->pop_back();
    }
    if (ext) *ext = extension;
}

void add_extension(std::string &name, const char *ext, bool replace) {
    const char *new_ext = ext ? ext : "";
    const std::size_t dot = name.rfind('.');
    const bool has_ext =
        dot != std::string::npos && name.find_first_of("\\/", dot) == std::string::npos;

    if (has_ext) {
        if (!replace) return;
        if (!*new_ext) {
            name.erase(dot);
            return;
        }
        name.erase(dot + 1);
        name += new_ext[0] == '.' ? new_ext + 1 : new_ext;
        return;
    }
    if (!*new_ext) return;
    if (new_ext[0] != '.') name += '.';
    name += new_ext;
}
