#pragma once

// The six fault signals, each with the exit code and the exact report that
// it ends the program with. Shared by the unit, process and end-to-end tests.

#include <signal.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

namespace sigdots::test_support {

struct signal_case {
  const char* name;
  int signal_number;
  int exit_code;
  const char* report;
};

// Names the case in test listings rather than dumping its bytes.
inline void PrintTo(const signal_case& test_case, std::ostream* out) { *out << test_case.name; }

inline constexpr std::array<signal_case, 6> every_fault_signal = {{
    {"sigint", SIGINT, 9, "\nAborting due to runtime error 9 (\"interrupted\" signal)\n\n"},
    {"sigill", SIGILL, 10,
     "\nAborting due to runtime error 10 (\"illegal instruction\" signal)\n\n"},
    {"sigfpe", SIGFPE, 11,
     "\nAborting due to runtime error 11 (\"floating point error\" signal)\n\n"},
    {"sigsegv", SIGSEGV, 12,
     "\nAborting due to runtime error 12 (\"segmentation violation\" signal)\n\n"},
    {"sigterm", SIGTERM, 13,
     "\nAborting due to runtime error 13 (\"termination request\" signal)\n\n"},
    {"sigabrt", SIGABRT, 14,
     "\nAborting due to runtime error 14 (\"abnormal termination\" signal)\n\n"},
}};

// The interrupt and the termination request end the program at its next safe
// point, through the whole end sequence; the other four end it at once.
inline bool waits_for_safe_point(const signal_case& test_case) {
  return test_case.signal_number == SIGINT || test_case.signal_number == SIGTERM;
}

inline std::vector<signal_case> fault_signals_where(bool (*keep)(const signal_case&)) {
  std::vector<signal_case> kept;
  std::copy_if(every_fault_signal.begin(), every_fault_signal.end(), std::back_inserter(kept),
               keep);
  return kept;
}

inline std::vector<signal_case> safe_point_signals() {
  return fault_signals_where(waits_for_safe_point);
}

inline std::vector<signal_case> immediate_fault_signals() {
  return fault_signals_where([](const signal_case& c) { return !waits_for_safe_point(c); });
}

}  // namespace sigdots::test_support
