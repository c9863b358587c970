#include "support/run.h"

#include "driver/driver.h"
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string internal_report(const std::string &what) {
    return "\nINTERNAL ERROR: romcast " + what + "\n" +
           "This is a serious problem.  Please contact Customer\n"
           "Support with this message and a copy of the input file\n"
           "and help us to continue to make the tools more robust.\n\n";
}

struct signal_case {
    int sig;
    std::string report;
};

// A program body that faults under run_guarded: whatever the fault, the
// guard reports it as a segmentation fault and the run ends with status 2.
void expect_guarded_fault(int (*body)(int, char **)) {
    run_result r = run_in_child([body] {
        install_signal_handlers();
        run_guarded(body, 0, nullptr);
    });
    EXPECT_EQ(r.err, internal_report("experienced a segmentation fault"));
    EXPECT_EQ(r.status, 2);
}

class Signals : public testing::Test {
  protected:
    void SetUp() override { prog_name = "romcast"; }
};

TEST_F(Signals, EveryHandledSignalGivesItsReportAndStatusTwo) {
    const signal_case cases[] = {
        {SIGILL, internal_report("executed an illegal instruction")},
        {SIGABRT, internal_report("aborted")},
        {SIGFPE, internal_report("received a floating point exception")},
        {SIGSEGV, internal_report("experienced a segmentation fault")},
        {SIGINT, internal_report("experienced a fatal internal fault")},
        {SIGTERM, "[romcast received a terminate signal]\n"},
    };
    for (const auto &c : cases) {
        run_result r = run_in_child([&] {
            install_signal_handlers();
            std::printf("before");
            std::raise(c.sig);
        });
        EXPECT_EQ(r.err, c.report) << c.sig;
        // Flushing a stream in the handler could wait forever on the lock of
        // the write the signal interrupted: buffered output is dropped.
        EXPECT_EQ(r.out, "") << "the handler touched a stream, signal " << c.sig;
        EXPECT_EQ(r.status, 2) << c.sig;
    }
}

TEST_F(Signals, OtherSignalNumbersAreFatalInternalFaults) {
    run_result r = run_in_child([] { on_fatal_signal(UNHANDLED_SIGNAL); });
    EXPECT_EQ(r.err, internal_report("experienced a fatal internal fault"));
    EXPECT_EQ(r.status, 2);
}

TEST_F(Signals, ReportNamesTheProgramAsInvoked) {
    run_result r = run_in_child([] {
        install_signal_handlers();
        prog_name = "./bin/romcast";
        std::raise(SIGTERM);
    });
    EXPECT_EQ(r.err, "[./bin/romcast received a terminate signal]\n");
    EXPECT_EQ(r.status, 2);
}

int throws(int, char **) {
    throw std::runtime_error("escaped");
}

int returns_three(int argc, char **) {
    return argc + 2;
}

// A store into a page that allows no access: a real memory fault, which the
// sanitizers (checking null pointers and poisoned memory) leave to the handler.
int touches_protected_page(int, char **) {
    void *page = no_access_page();
    if (!page) return 3;
    *static_cast<volatile int *>(page) = 1;
    return 0;
}

TEST_F(Signals, EscapedExceptionIsReportedAsSegmentationFault) {
    expect_guarded_fault(throws);
}

TEST_F(Signals, GuardEndsWithStatusOneWhenTheRaisedSignalReturns) {
    run_result r = run_in_child([] {
        std::signal(SIGSEGV, SIG_IGN);
        std::exit(run_guarded(throws, 0, nullptr));
    });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Signals, GuardPassesTheStatusThrough) {
    EXPECT_EQ(run_guarded(returns_three, 1, nullptr), 3);
}

TEST_F(Signals, MemoryFaultIsReportedAsSegmentationFault) {
    expect_guarded_fault(touches_protected_page);
}

#ifndef __SANITIZE_ADDRESS__
// The undefined-behaviour sanitizer stops a division by zero itself.
int divides_by_zero(int argc, char **) {
    volatile int zero = argc - argc;
    return 10 / zero;
}

TEST_F(Signals, DivisionByZeroIsReportedAsSegmentationFault) {
    expect_guarded_fault(divides_by_zero);
}
#endif

} // namespace
