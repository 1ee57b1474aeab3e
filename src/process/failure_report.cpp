#include "process/failure_report.hpp"

#include <cstdint>

namespace sigdots {
namespace {

// Indexed by error number; 9 to 14 are the fault signals' numbers.
constexpr std::array<std::string_view, 18> error_messages = {
    "",
    "illegal function call",
    "file not found",
    "file I/O error",
    "out of memory",
    "illegal resume",
    "out of bounds array access",
    "null pointer access",
    "no priviledges",
    "\"interrupted\" signal",
    "\"illegal instruction\" signal",
    "\"floating point error\" signal",
    "\"segmentation violation\" signal",
    "\"termination request\" signal",
    "\"abnormal termination\" signal",
    "\"quit request\" signal",
    "return without gosub",
    "end of file",
};

// Appends to the report and silently drops what would not leave room for the
// terminator, so the last byte of the buffer always stays 0.
class report_writer {
 public:
  explicit report_writer(failure_report& report) : report_(report) {}

  void append(std::string_view piece) {
    for (char c : piece) {
      if (report_.length + 1 >= failure_report_capacity) return;
      report_.buffer[report_.length++] = c;
    }
  }

  // By hand rather than with snprintf, which is neither async-signal-safe nor
  // free of the locale. The magnitude is taken in 64 bits so that the most
  // negative 32-bit number has one.
  void append_decimal(std::int32_t value) {
    std::int64_t magnitude = value;
    if (magnitude < 0) {
      append("-");
      magnitude = -magnitude;
    }
    std::array<char, 10> digits{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) append(std::string_view(&digits[--count], 1));
  }

 private:
  failure_report& report_;
};

}  // namespace

failure_report compose_failure_report(error_number n, int line,
                                      std::optional<std::string_view> module,
                                      std::optional<std::string_view> function) {
  failure_report report;
  report_writer writer(report);
  writer.append("\nAborting due to runtime error ");
  writer.append_decimal(n);
  if (n >= 0 && static_cast<std::size_t>(n) < error_messages.size()) {
    writer.append(" (");
    writer.append(error_messages[static_cast<std::size_t>(n)]);
    writer.append(")");
  }
  const bool has_line = line > 0;
  if (has_line) {
    writer.append(" at line ");
    writer.append_decimal(line);
  }
  if (module) {
    writer.append(has_line ? " of " : " in ");
    writer.append(*module);
    if (function) {
      writer.append("::");
      writer.append(*function);
    }
    writer.append("()\n\n");
  } else {
    writer.append("\n\n");
  }
  return report;
}

}  // namespace sigdots
