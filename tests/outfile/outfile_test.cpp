// Output files are complete or absent: write errors, signals, special files,
// links, the map file and file names, all through the built program.
#include "child.h"

#include "support/coffgen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

namespace {

using bytes_t = std::vector<unsigned char>;

// The bytes are pseudo-random but fixed by the seed, so a reference run and the test run convert
// the same program, while different seeds give different programs.
bytes_t pattern(std::size_t n, unsigned seed) {
    bytes_t out(n);
    std::minstd_rand gen(seed);
    for (unsigned char &b : out)
        b = static_cast<unsigned char>(gen());
    return out;
}

// One section of n bytes at address 0.
coff_builder program(std::size_t n, unsigned seed = 1) {
    coff_builder b;
    b.entry = 0;
    b.add_section(".text", 0, pattern(n, seed));
    b.add_symbol("_main", 0);
    return b;
}

std::string fatal(const std::string &text) {
    return ">> FATAL ERROR: " + text + " (aborting)\n";
}

// Every file in dir with its contents, hidden ones (temporaries) included.
std::map<std::string, std::string> contents(const std::string &dir) {
    // Hidden names are listed too, so a leftover temporary shows as an extra map entry and fails a
    // comparison with the files that were there before.
    std::map<std::string, std::string> out;
    for (const std::string &name : list_files(dir))
        out[name] = read_file(dir + "/" + name);
    return out;
}

// The same with each file's contents as a short fingerprint, for large files.
std::map<std::string, std::string> fingerprints(const std::string &dir) {
    std::map<std::string, std::string> out;
    for (const auto &[name, text] : contents(dir))
        out[name] = std::to_string(text.size()) + ":" + std::to_string(std::hash<std::string>{}(text));
    return out;
}

bool is_symlink(const std::string &path) {
    struct stat st;
    // lstat examines the link itself, so a link replaced by a regular file is noticed.
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t mode_of(const std::string &path) {
    struct stat st;
    // Keeps the permission and special bits (07777) and gives 0 when the path cannot be examined.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Two ROM ranges, each writing its own file. HIGH is long enough to hold the large section placed
// at 0x1000.
const char *const TWO_RANGES = "ROMS {\n"
                               "  LOW:  origin = 0x0, length = 0x100, memwidth = 8, romwidth = 8,\n"
                               "        files = { low.hex }\n"
                               "  HIGH: origin = 0x1000, length = 0x100000, memwidth = 8,\n"
                               "        romwidth = 8, files = { high.hex }\n"
                               "}\n";

// A section in each of the two ranges; the second large.
coff_builder two_range_program(std::size_t high_size) {
    coff_builder b;
    b.entry = 0;
    b.add_section(".low", 0, pattern(64, 2));
    b.add_section(".high", 0x1000, pattern(high_size, 3));
    return b;
}

// Intel hex in one 8-bit lane: the smallest run that writes one file,
// followed by the test's own arguments.
std::vector<std::string> one_lane(const std::vector<std::string> &more) {
    // Equal memory and ROM widths give one output file per range; with "-memwidth 16 -romwidth 8"
    // the same input gives two files, prog.i0 and prog.i1.
    std::vector<std::string> a = {"-q", "-i", "-memwidth", "8", "-romwidth", "8"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// One lane of prog.out into the file named out.
std::vector<std::string> one_lane_to(const std::string &out) {
    return one_lane({"-o", out, "prog.out"});
}

struct Outfiles : ::testing::Test {
    scratch_dir dir;
    std::string file(const std::string &name) const { return dir.file(name); }

    // What a run without any hindrance writes into name.
    std::string reference(const coff_builder &b, const std::vector<std::string> &args,
                          const std::string &name,
                          const std::map<std::string, std::string> &extra = {}) {
        // The reference run uses its own scratch directory, so the test's directory is untouched.
        // A failing reference run is reported through its stderr.
        scratch_dir ref;
        b.write(ref.file("prog.out"));
        for (const auto &[n, text] : extra)
            write_file(ref.file(n), text);
        run_result r = run_romcast(args, ref.path);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(ref.file(name));
    }
};

// ---- 2: write errors --------------------------------------------------------

struct write_error_case {
    // Label, arguments, RLIMIT_FSIZE for the run, files made before the run, and the fatal message
    // expected.
    const char *what;
    std::vector<std::string> args;
    rlim_t fsize;
    std::map<std::string, std::string> before; // files made before the run
    std::string err;
};

// Whatever ends the writing, the directory afterwards (apart from prog.out) must equal the files
// made before the run: no partial output and no changed old file.
TEST_F(Outfiles, WriteErrorsEndTheRunAndLeaveNoPartialFile) {
    const write_error_case cases[] = {
        {"device without space",
         one_lane({"-o", "/dev/full", "prog.out"}),
         RLIM_INFINITY,
         {},
         fatal("cannot write output file '/dev/full': No space left on device")},
        {"file size limit in the middle of a lane",
         one_lane({"prog.out"}),
         64 * 1024,
         {{"prog.i0", "old output\n"}},
         fatal("cannot write output file 'prog.i0': File too large")},
        {"map on a device without space",
         one_lane({"-map", "/dev/full", "prog.out"}),
         RLIM_INFINITY,
         {},
         fatal("cannot write map file '/dev/full': No space left on device")},
        {"map over the file size limit",
         one_lane({"-map", "prog.map", "prog.out"}),
         300,
         {{"prog.map", "old map\n"}, {"prog.i0", "old output\n"}},
         fatal("cannot write map file 'prog.map': File too large")},
    };
    for (const write_error_case &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir run_dir;
        // 256 KiB of program data gives a hex lane much larger than the 64 KiB and 300-byte
        // limits, so the limit is reached while writing.
        program(256 * 1024).write(run_dir.file("prog.out"));
        for (const auto &[name, text] : c.before)
            write_file(run_dir.file(name), text);
        child_setup setup;
        setup.fsize = c.fsize;
        run_result r = run_with(c.args, run_dir.path, setup);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(unwrap_messages(r.err), c.err);
        std::map<std::string, std::string> left = contents(run_dir.path);
        left.erase("prog.out");
        EXPECT_EQ(left, c.before) << "only what was there before, unchanged";
    }
}

// The low range is finished before the high range fails against the 64 KiB limit. low.hex must
// equal an undisturbed run's file, and high.hex keeps its old text.
TEST_F(Outfiles, WriteErrorInASecondRangeKeepsTheFinishedFirstRange) {
    coff_builder b = two_range_program(512 * 1024);
    b.write(file("prog.out"));
    write_file(file("rom.cmd"), std::string("-i\nprog.out\n") + TWO_RANGES);
    write_file(file("high.hex"), "old high\n");
    const std::string low =
        reference(b, {"-q", "rom.cmd"}, "low.hex", {{"rom.cmd", std::string("-i\nprog.out\n") + TWO_RANGES}});

    child_setup setup;
    setup.fsize = 64 * 1024;
    run_result r = run_with({"-q", "rom.cmd"}, dir.path, setup);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(unwrap_messages(r.err), fatal("cannot write output file 'high.hex': File too large"));
    std::map<std::string, std::string> left = contents(dir.path);
    left.erase("prog.out");
    left.erase("rom.cmd");
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"high.hex", "old high\n"}, {"low.hex", low}}));
}

TEST_F(Outfiles, LoadErrorKeepsRangesFinishedBeforeIt) {
    coff_builder b = two_range_program(64);
    b.add_section(".late", 0x2000, pattern(4096, 4));
    const std::string cmd = std::string("-i\nprog.out\n") + TWO_RANGES;
    // The reference program has no .late section, and the low range's file is the same without it.
    const std::string low = reference(two_range_program(64), {"-q", "rom.cmd"}, "low.hex",
                                      {{"rom.cmd", cmd}});
    // The last section's data is cut off: the reader fails after the first
    // range was left.
    b.truncate = b.bytes().size() - 4000;
    b.write(file("prog.out"));
    write_file(file("rom.cmd"), cmd);
    run_result r = run_romcast({"-q", "rom.cmd"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, fatal("error reading COFF file"));
    std::map<std::string, std::string> left = contents(dir.path);
    left.erase("prog.out");
    left.erase("rom.cmd");
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"low.hex", low}}));
}

// ---- 1, 8: signals ----------------------------------------------------------

std::string signal_report(int sig) {
    // SIGTERM gives the one-line report; any other signal, here SIGINT, gives the internal-fault
    // text.
    if (sig == SIGTERM) return "[romcast received a terminate signal]\n";
    return "\nINTERNAL ERROR: romcast experienced a fatal internal fault\n"
           "This is a serious problem.  Please contact Customer\n"
           "Support with this message and a copy of the input file\n"
           "and help us to continue to make the tools more robust.\n\n";
}

bool has_temporary(const std::string &dir) {
    // A name starting with '.' is taken as a temporary.
    for (const std::string &name : list_files(dir))
        if (name[0] == '.') return true;
    return false;
}

// Waits until the temporary of prog.i0 in dir holds at least size bytes, or
// the run has ended, or a few seconds passed.
void wait_for_written(child_run &c, const std::string &dir, off_t size) {
    std::string temp;
    // Returns when the temporary reaches size or can no longer be examined, or the child has
    // ended. The bound of 50000 rounds of at least 50 microseconds gives at least 2.5 seconds.
    for (int w = 0; w < 50000; ++w) {
        if (temp.empty())
            for (const std::string &name : list_files(dir))
                if (name.rfind(".prog.i0.", 0) == 0) temp = dir + "/" + name;
        struct stat st;
        if (!temp.empty() && (stat(temp.c_str(), &st) != 0 || st.st_size >= size)) return;
        // Ended already? (Looked at without reaping it.)
        siginfo_t info = {};
        // WNOWAIT leaves the child unreaped, so child_wait_for can still collect its status.
        if (waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == c.pid)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

TEST_F(Outfiles, SignalsWhileWritingEndPromptlyWithTheReportAndNoTemporary) {
    // Each lane's file many times the size of the engine's output buffer, so
    // that the temporary grows in many steps and a random size is a random
    // point of the writing.
    program(4 * 1024 * 1024).write(file("prog.out"));
    write_file(file("prog.i0"), "old output\n");
    const std::vector<std::string> args = {"-q", "-i", "prog.out"};

    // One undisturbed run gives the lane size and the fingerprints of the finished state; putting
    // the old prog.i0 back then gives the state before a run.
    ASSERT_EQ(run_romcast(args, dir.path).status, 0);
    const off_t lane_size = static_cast<off_t>(read_file(file("prog.i0")).size());
    const std::map<std::string, std::string> after = fingerprints(dir.path);
    write_file(file("prog.i0"), "old output\n");
    const std::map<std::string, std::string> before = fingerprints(dir.path);

    // A fixed seed makes the random stopping points the same on every run of the test.
    std::mt19937 gen(12);
    for (int sig : {SIGINT, SIGTERM}) {
        int interrupted = 0;
        for (int i = 0; i < 50; ++i) {
            SCOPED_TRACE("signal " + std::to_string(sig) + " run " + std::to_string(i));
            child_run c;
            child_start(c, args, dir.path);
            // A random point of the writing: when the first lane's temporary
            // has reached a random size below the lane's final size.
            wait_for_written(c, dir.path, std::uniform_int_distribution<off_t>(
                                              0, lane_size * 3 / 4)(gen));
            kill(c.pid, sig);
            run_result r;
            ASSERT_TRUE(child_wait_for(c, 1000, r)) << "still running a second after the signal";
            const std::map<std::string, std::string> left = fingerprints(dir.path);
            if (r.status != 0) {
                // Not finished before the signal came: the report, and the
                // files all as before the run, or (the signal came while the
                // finished files were put in place) all complete.
                ++interrupted;
                // Status 2 for both signals, rather than 128 plus the signal number, shows that
                // the program ends itself after reporting.
                EXPECT_EQ(r.status, 2);
                EXPECT_EQ(r.err, signal_report(sig));
                EXPECT_TRUE(left == before || left == after) << ::testing::PrintToString(left);
            } else {
                EXPECT_EQ(left, after);
            }
            // The old prog.i0 is put back and every name not present before is removed, so the
            // next iteration starts from the same state.
            write_file(file("prog.i0"), "old output\n");
            for (const std::string &name : list_files(dir.path))
                if (before.count(name) == 0) unlink(file(name).c_str());
        }
        // A signal sent before the last quarter of the first lane is written
        // nearly always arrives before the end, even on a slow or busy
        // machine; most runs must really be interrupted.
        EXPECT_GE(interrupted, 30) << "signal " << sig;
    }
}

TEST_F(Outfiles, UnwritableDirectoryRefusesAndLeavesItsFilesAlone) {
    // Everyone may read and search the scratch directory; ro/ is read-only.
    chmod(dir.path.c_str(), 0755);
    program(256).write(file("prog.out"));
    chmod(file("prog.out").c_str(), 0644);
    mkdir(file("ro").c_str(), 0777);
    write_file(file("ro/old.hex"), "old\n");
    chmod(file("ro/old.hex").c_str(), 0666);
    // ro becomes read-only only after old.hex was written into it.
    chmod(file("ro").c_str(), 0555);
    struct dir_case {
        std::string name;
    } cases[] = {{"ro/new.hex"}, {"ro/old.hex"}};
    child_setup setup;
    setup.unprivileged = true;
    for (const dir_case &c : cases) {
        SCOPED_TRACE(c.name);
        run_result r = run_with(one_lane_to(c.name), dir.path, setup);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(unwrap_messages(r.err),
                  fatal("cannot open output file '" + c.name + "': Permission denied"));
        // A new name and an existing name in the read-only directory are both refused at open, and
        // ro keeps only its old file.
        EXPECT_EQ(contents(file("ro")), (std::map<std::string, std::string>{{"old.hex", "old\n"}}));
    }
    // Write permission is given back, so the files in ro can be removed again.
    chmod(file("ro").c_str(), 0755);
}

// ---- special files, links, permissions ------------------------------------------

TEST_F(Outfiles, DevNullStaysADevice) {
    program(4096).write(file("prog.out"));
    run_result r = run_romcast(one_lane_to("/dev/null"), dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // Writing to /dev/null leaves it a character device and puts no temporary in the run
    // directory.
    EXPECT_EQ(list_files(dir.path), std::vector<std::string>{"prog.out"});
}

TEST_F(Outfiles, SymbolicLinksStayLinksAndTheirTargetsGetTheContents) {
    coff_builder b = program(4096);
    b.write(file("prog.out"));
    const std::vector<std::string> args = one_lane_to("link.hex");
    const std::string expected = reference(b, args, "link.hex");
    mkdir(file("sub").c_str(), 0777);
    struct link_case {
        const char *what;
        std::string target;    // as the link holds it
        std::string real;      // where the data must land
        bool exists;
    } cases[] = {
        {"relative link to an existing file", "sub/real.hex", file("sub/real.hex"), true},
        {"absolute link to an existing file", file("sub/abs.hex"), file("sub/abs.hex"), true},
        {"dangling link", "sub/new.hex", file("sub/new.hex"), false},
    };
    for (const link_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The link from the previous case is removed first, so symlink can make it again.
        unlink(file("link.hex").c_str());
        if (c.exists) write_file(c.real, "old\n");
        ASSERT_EQ(symlink(c.target.c_str(), file("link.hex").c_str()), 0);
        run_result r = run_romcast(args, dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(is_symlink(file("link.hex")));
        // The buffer is zeroed and readlink gets one byte less than its size, so the link text is
        // always terminated.
        char held[512] = {};
        ASSERT_GT(readlink(file("link.hex").c_str(), held, sizeof held - 1), 0);
        EXPECT_EQ(std::string(held), c.target);
        // The data lands in the link's target, which is created for the dangling link, and neither
        // directory keeps a temporary.
        EXPECT_EQ(read_file(c.real), expected);
        EXPECT_FALSE(has_temporary(dir.path));
        EXPECT_FALSE(has_temporary(file("sub")));
    }
}

TEST_F(Outfiles, ExistingFilesKeepTheirPermissionsNewOnesFollowTheUmask) {
    program(4096).write(file("prog.out"));
    write_file(file("prog.i0"), "old\n");
    chmod(file("prog.i0").c_str(), 0604);
    child_setup setup;
    setup.mask = 027;
    run_result r = run_with({"-q", "-i", "-memwidth", "16", "-romwidth", "8", "prog.out"},
                            dir.path, setup);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(mode_of(file("prog.i0")), 0604u);
    // A new file follows the umask: 0666 with 027 masked off gives 0640. prog.i0 existed and keeps
    // its 0604.
    EXPECT_EQ(mode_of(file("prog.i1")), 0640u);
    EXPECT_NE(read_file(file("prog.i0")), "old\n");
}

// A FIFO is written through in place. Replacing it would leave the reader thread without data and
// the name no longer a FIFO.
TEST_F(Outfiles, FifoOutputIsWrittenInPlace) {
    coff_builder b = program(8192);
    b.write(file("prog.out"));
    const std::vector<std::string> args = one_lane_to("pipe.hex");
    const std::string expected = reference(b, args, "pipe.hex");
    ASSERT_EQ(mkfifo(file("pipe.hex").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] {
        // Opening for reading blocks until the program opens the FIFO for writing, and the loop
        // reads until the program closes it.
        int fd = open(file("pipe.hex").c_str(), O_RDONLY);
        char buf[4096];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
            got.append(buf, static_cast<std::size_t>(n));
        if (fd >= 0) close(fd);
    });
    run_result r = run_romcast(args, dir.path);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, expected);
    struct stat st;
    ASSERT_EQ(lstat(file("pipe.hex").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Outfiles, FifoWhoseReaderQuitsIsAWriteError) {
    program(1024 * 1024).write(file("prog.out"));
    ASSERT_EQ(mkfifo(file("pipe.hex").c_str(), 0600), 0);
    std::thread reader([&] {
        int fd = open(file("pipe.hex").c_str(), O_RDONLY);
        char c;
        // The reader takes one byte and closes, so the program's later writes to the 1 MiB lane
        // fail with a broken pipe.
        if (fd >= 0 && read(fd, &c, 1) == 1) close(fd);
    });
    run_result r = run_romcast(one_lane_to("pipe.hex"), dir.path);
    reader.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(unwrap_messages(r.err), fatal("cannot write output file 'pipe.hex': Broken pipe"));
}

// ---- 3: the map file against the inputs and outputs ---------------------------

TEST_F(Outfiles, MapOverAnInputOrAnOutputIsRefusedAndNothingChanges) {
    // A map named like an input (directly, through "./" or through a symbolic link) or like an
    // output file is fatal, and the existing files stay unchanged.
    struct refusal {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-map", "prog.out", "prog.out"},
         fatal("output file prog.out would overwrite input file prog.out")},
        {{"-map", "c.cmd", "c.cmd"}, fatal("output file c.cmd would overwrite input file c.cmd")},
        {{"-map", "./prog.out", "prog.out"},
         fatal("output file ./prog.out would overwrite input file prog.out")},
        {{"-map", "link.out", "prog.out"},
         fatal("output file link.out would overwrite input file prog.out")},
        {{"-i", "-o", "link.out", "prog.out"},
         fatal("output file link.out would overwrite input file prog.out")},
        {{"-i", "-map", "prog.i0", "prog.out"}, fatal("output file prog.i0 is named more than once")},
        {{"-i", "-map", "./prog.i1", "prog.out"},
         fatal("output file ./prog.i1 is named more than once")},
        {{"-i", "-map", "new.i2", "-o", "new.i2", "prog.out"},
         fatal("output file new.i2 is named more than once")},
    };
    program(256).write(file("prog.out"));
    write_file(file("c.cmd"), "-i\nprog.out\n");
    ASSERT_EQ(symlink("prog.out", file("link.out").c_str()), 0);
    write_file(file("prog.i0"), "old 0\n");
    write_file(file("prog.i1"), "old 1\n");
    const std::map<std::string, std::string> before = contents(dir.path);
    for (const refusal &c : cases) {
        // The second-to-last argument is the map or output name being tested.
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        run_result r = run_romcast(c.args, dir.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(unwrap_messages(r.err), c.err);
        std::map<std::string, std::string> after = contents(dir.path);
        // -map makes a name that did not exist, as it always has; nothing else changes.
        if (after.count("new.i2")) {
            EXPECT_EQ(after["new.i2"], "");
        }
        after.erase("new.i2");
        EXPECT_EQ(after, before);
    }
}

// ---- 4: closed standard streams, a failing standard output ----------------------

TEST_F(Outfiles, ClosedStandardStreamsNeverReceiveOutputFiles) {
    // With descriptor 1 or 2 closed at start, an output file may be opened on that number. The run
    // must still put no messages or progress text into the hex or map file.
    coff_builder b = program(256);
    // Padded while the output files are open: a warning in mid-conversion.
    b.add_section(".data", 0x200, pattern(6, 7));
    b.write(file("prog.out"));
    // -c is an invalid option: a warning before any output file is open.
    const std::vector<std::string> args = {"-c", "-map", "prog.map", "-i", "prog.out"};
    const std::string hex = reference(b, args, "prog.i0");
    const std::string map = reference(b, args, "prog.map");
    const run_result open_streams = run_romcast(args, dir.path);
    // These checks confirm that the run really prints a warning and progress text, which could end
    // up in a file that got the closed descriptor.
    ASSERT_NE(unwrap_messages(open_streams.err).find("section '.data' was padded"),
              std::string::npos)
        << open_streams.err;
    ASSERT_NE(open_streams.out.find("Translating"), std::string::npos);
    for (int closed : {1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
        unlink(file("prog.i0").c_str());
        unlink(file("prog.map").c_str());
        child_setup setup;
        setup.close_stdout = closed == 1;
        setup.close_stderr = closed == 2;
        run_result r = run_with(args, dir.path, setup);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(file("prog.i0")), hex);
        // The reference files hold neither message text, so the equal contents above also show
        // that nothing went astray.
        EXPECT_EQ(hex.find("WARNING"), std::string::npos);
        EXPECT_EQ(map.find("Translating"), std::string::npos);
        EXPECT_EQ(read_file(file("prog.map")), map);
    }
}

TEST_F(Outfiles, FailingStandardOutputIsReported) {
    program(256).write(file("prog.out"));
    child_setup setup;
    // Every write to standard output fails with "No space left on device".
    setup.stdout_to = "/dev/full";
    struct stdout_case {
        std::vector<std::string> args;
    } cases[] = {
        {{"-i", "prog.out"}},      // progress lines of a conversion
        {{"--toolversion"}},       // the version report, which otherwise ends with 0
    };
    for (const stdout_case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        run_result r = run_with(c.args, dir.path, setup);
        // The failure gives status 1 even for --toolversion, which otherwise exits with 0.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(unwrap_messages(r.err),
                  ">>   ERROR: cannot write standard output: No space left on device\n");
    }
}

// ---- 6, 7: concurrent runs, names with blanks ----------------------------------------

TEST_F(Outfiles, NamesWithBlanksAreTakenWhole) {
    coff_builder b = program(256);
    b.write(file("prog.out"));
    // Files named after the first word of each name catch a name split at its blank; they must
    // keep their contents.
    write_file(file("notes"), "my notes\n");
    write_file(file("my"), "mine\n");
    const std::vector<std::string> args =
        one_lane({"-o", "notes final.hex", "-map", "my map.txt", "prog.out"});
    run_result r = run_romcast(args, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(file("notes")), "my notes\n");
    EXPECT_EQ(read_file(file("my")), "mine\n");
    // The contents do not depend on the output name, so a reference written as x.hex serves.
    EXPECT_EQ(read_file(file("notes final.hex")), reference(b, one_lane_to("x.hex"), "x.hex"));
    EXPECT_NE(read_file(file("my map.txt")).find("OUTPUT TRANSLATION MAP"), std::string::npos);
}

TEST_F(Outfiles, NamesAtTheLengthLimitAreWritten) {
    coff_builder b = program(256);
    b.write(file("prog.out"));
    // 251 characters plus ".hex" make a 255-character name.
    const std::string name = std::string(251, 'n') + ".hex"; // 255 characters
    run_result r = run_romcast(one_lane_to(name), dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(list_files(dir.path), (std::vector<std::string>{name, "prog.out"}));
}

TEST_F(Outfiles, ConcurrentRunsLeaveOneRunsCompleteFile) {
    // Two different programs, a and b, are converted at the same time into one file, out.hex. Each
    // round, out.hex must equal one of the two complete references, never a mix, and no temporary
    // may remain.
    const std::vector<std::string> args = one_lane_to("out.hex");
    coff_builder a = program(1024 * 1024, 5);
    coff_builder b = program(1024 * 1024, 6);
    const std::string from_a = reference(a, args, "out.hex");
    const std::string from_b = reference(b, args, "out.hex");
    mkdir(file("a").c_str(), 0777);
    mkdir(file("b").c_str(), 0777);
    a.write(file("a/prog.out"));
    b.write(file("b/prog.out"));
    // "../out.hex" is relative to each child's directory, so both runs write the same file.
    const std::vector<std::string> args_a = one_lane_to("../out.hex");
    for (int i = 0; i < 5; ++i) {
        child_run ra, rb;
        child_start(ra, args_a, file("a"));
        child_start(rb, args_a, file("b"));
        EXPECT_EQ(child_wait(ra).status, 0);
        EXPECT_EQ(child_wait(rb).status, 0);
        const std::string got = read_file(file("out.hex"));
        EXPECT_TRUE(got == from_a || got == from_b) << "run " << i;
        EXPECT_FALSE(has_temporary(dir.path));
    }
}

} // namespace
