// One process may run many conversions (the fuzz targets run thousands): what
// a run leaves behind must not show in the next one.
#include "support/bytes.h"
#include "support/coffgen.h"
#include "support/run.h"

#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs run as main() would with args, in this process and in directory dir.
run_result run_here(int (*run)(int, char **), std::vector<std::string> args,
                    const std::string &dir) {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(dir.c_str()) != 0) return {};
    args.insert(args.begin(), "romcast");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    run_result r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.status = run(static_cast<int>(args.size()), argv.data());
    std::fflush(nullptr);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    if (chdir(here) != 0) r.status = -1;
    return r;
}

// The command line and the configuration only, as a host that looks at the
// configuration before converting; the input is left unconverted.
int configure_only(int argc, char **argv) {
    run_configure(argc, argv);
    if (coff_file) std::fclose(coff_file);
    coff_file = nullptr;
    return 0;
}

std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::map<std::string, std::string> contents(const std::string &dir) {
    std::map<std::string, std::string> files;
    for (const std::string &name : list_files(dir))
        files[name] = read_file(dir + "/" + name);
    return files;
}

coff_builder program() {
    coff_builder b;
    b.entry = 0x100;
    b.add_section(".text", 0x100, counting(12, 1));
    b.add_section(".data", 0x200, pseudo_random(6));
    b.add_symbol("_main", 0x104);
    return b;
}

TEST(SetDefaults, ARunAfterOthersWritesWhatAFreshProgramWrites) {
    const std::vector<std::string> plain = {"-map", "prog.map", "prog.out"};
    scratch_dir fresh, reused;
    program().write(fresh.file("prog.out"));
    program().write(reused.file("prog.out"));
    const run_result expected = run_romcast(plain, fresh.path);
    ASSERT_EQ(expected.status, 0) << expected.err;
    const auto fresh_files = contents(fresh.path);

    // A run that changes every setting a plain run leaves at its start value
    // (a warning on the way), then one that stops on an error.
    const run_result first =
        run_here(run_conversion,
                 words("-i -romwidth 16 -memwidth 16 -datawidth 16 -order MS -fill 0xA5 -e _main "
                       "-zero -byte -olength 4 -exclude .data -bootorg 0x400 -bootpage 1 "
                       "-bootstrap=.text -bootsection .text 0x10 -linkerfill --v --s -q "
                       "-romwidth 12 -o first.hex -map first.map prog.out"),
                 reused.path);
    ASSERT_EQ(first.status, 0) << first.err;
    const run_result stopped =
        run_here(configure_only, words("-qq -order X prog.out"), reused.path);
    ASSERT_NE(stopped.err, "");
    const auto before = contents(reused.path);

    const run_result r = run_here(run_conversion, plain, reused.path);
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err);
    // The fresh program's files and nothing else; the earlier run's files
    // stay as that run left them.
    auto written = contents(reused.path);
    for (const auto &[name, text] : before)
        if (fresh_files.count(name) == 0) {
            EXPECT_EQ(written[name], text) << name;
            written.erase(name);
        }
    EXPECT_EQ(written, fresh_files);
}

} // namespace
