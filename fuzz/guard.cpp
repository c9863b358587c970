// Compiled without coverage instrumentation (fuzz/CMakeLists.txt) and without
// calls to the string functions libFuzzer intercepts: the fuzzer learns from
// every comparison it can see, and a guard whose comparison with the artifact
// path it could see would teach it that path, and with it a way to write a
// file of its choosing outside the scratch directory.
#include "guard.h"

namespace {

std::string artifact_prefix;
std::string artifact_exact;
bool in_run;

bool has_slash(const char *s) {
    for (; *s != '\0'; ++s)
        if (*s == '/') return true;
    return false;
}

bool has_dot_dot(const char *s) {
    for (; s[0] != '\0'; ++s)
        if (s[0] == '.' && s[1] == '.') return true;
    return false;
}

bool same(const char *a, const char *b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The part of name after prefix, or nullptr when name does not start with it.
const char *after_prefix(const char *name, const std::string &prefix) {
    for (char c : prefix) {
        if (*name != c) return nullptr;
        ++name;
    }
    return name;
}

bool is_artifact(const char *name) {
    if (has_dot_dot(name)) return false;
    if (!artifact_exact.empty()) return same(name, artifact_exact.c_str());
    if (artifact_prefix.empty()) return false;
    const char *rest = after_prefix(name, artifact_prefix);
    return rest != nullptr && *rest != '\0' && !has_slash(rest);
}

} // namespace

void guard_set_artifacts(const std::string &prefix, const std::string &exact_path) {
    artifact_prefix = prefix;
    artifact_exact = exact_path;
}

void guard_begin_run() {
    in_run = true;
}

void guard_end_run() {
    in_run = false;
}

bool guard_allows(const char *name) {
    if (!in_run) return true;
    if (name == nullptr || name[0] == '\0') return false;
    if (is_artifact(name)) return true;
    return !has_slash(name) && !same(name, ".") && !same(name, "..");
}
