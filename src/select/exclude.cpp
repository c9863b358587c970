// The -exclude patterns: exact names, or one '*' at the start or the end.
#include "select/select.h"

#include "diag/diag.h"

#include <algorithm>
#include <cstring>
#include <string>

std::vector<exclude_pattern> exclude_list;

// Stores nothing and warns for an empty pattern, a lone "*", more than one '*', or a '*' in the
// middle; e.g. "*.text" becomes suffix ".text", "ab*c" is refused.
void exclude_add(const char *pattern) {
    std::string p(pattern);
    if (p.empty()) {
        diag_message(MSG_WARNING, "-exclude section name not provided");
        return;
    }
    auto stars = std::count(p.begin(), p.end(), '*');
    if (stars > 1 || p == "*") {
        diag_message(MSG_WARNING, "-exclude section wildcard invalid (%s)", pattern);
        return;
    }
    if (p.front() == '*') {
        exclude_list.push_back({p.substr(1), EXCLUDE_SUFFIX});
    } else if (p.back() == '*') {
        p.pop_back();
        exclude_list.push_back({p, EXCLUDE_PREFIX});
    } else if (stars == 1) {
        diag_message(MSG_WARNING, "-exclude section wildcard invalid (%s)", pattern);
    } else {
        exclude_list.push_back({p, EXCLUDE_EXACT});
    }
}

// Returns true at the first pattern that matches in insertion order, false when the list is empty.
bool exclude_match(const char *name) {
    std::size_t n = std::strlen(name);
    for (const exclude_pattern &pat : exclude_list) {
        const std::string &t = pat.text;
        switch (pat.kind) {
        case EXCLUDE_EXACT:
            if (t == name) return true;
            break;
        case EXCLUDE_PREFIX:
            // The length test comes first so memcmp never reads past a shorter name; e.g. prefix
            // ".deb" matches ".debug_info" (11 ≥ 4, first four bytes equal).
            if (n >= t.size() && std::memcmp(name, t.data(), t.size()) == 0) return true;
            break;
        case EXCLUDE_SUFFIX:
            if (n >= t.size() && std::memcmp(name + n - t.size(), t.data(), t.size()) == 0)
                return true;
            break;
        }
    }
    return false;
}
