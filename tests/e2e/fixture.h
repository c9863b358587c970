// Whole runs of romcast on generated COFF files: exact status, console output
// and output files.
#pragma once

#include "coff/coff.h"
#include "support/bytes.h"
#include "support/coffgen.h"
#include "support/conversion.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

inline std::string text(const bytes_t &b) {
    return std::string(b.begin(), b.end());
}

struct expected_run {
    int status;
    std::string out;
    std::string err;
    // Every file the run leaves in the directory besides its inputs.
    std::map<std::string, std::string> files;
};

struct e2e : ::testing::Test {
    scratch_dir dir;
    std::vector<std::string> inputs;

    void coff(const coff_builder &b, const std::string &name = "prog.out") {
        b.write(dir.file(name));
        inputs.push_back(name);
    }
    void cmdfile(const std::string &name, const std::string &contents) {
        write_file(dir.file(name), contents);
        inputs.push_back(name);
    }

    void check(const std::vector<std::string> &args, const expected_run &x) {
        run_result r = run_romcast(args, dir.path);
        EXPECT_EQ(r.status, x.status);
        EXPECT_EQ(r.out, x.out);
        EXPECT_EQ(r.err, x.err);
        std::vector<std::string> names;
        for (const std::string &f : list_files(dir.path)) {
            bool input = false;
            for (const std::string &i : inputs)
                input = input || i == f;
            if (!input) names.push_back(f);
        }
        std::vector<std::string> expected_names;
        for (const auto &[name, contents] : x.files)
            expected_names.push_back(name);
        EXPECT_EQ(names, expected_names);
        // The Binary format's files are written in binary mode, every other
        // output (the map too) in text mode.
        bool binary_run = false;
        std::string map_name;
        for (std::size_t k = 0; k < args.size(); ++k) {
            binary_run = binary_run || args[k] == "-b";
            if (args[k] == "-map" && k + 1 < args.size()) map_name = args[k + 1];
        }
        for (const auto &[name, contents] : x.files)
            if (file_exists(dir.file(name))) {
                const std::string path = dir.file(name);
                const bool binary = binary_run && name != map_name;
                EXPECT_EQ(read_output(binary, path), contents) << name;
            }
    }
};
