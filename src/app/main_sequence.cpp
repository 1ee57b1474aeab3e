#include "app/main_sequence.hpp"

#include <cstdint>
#include <string_view>

#include "app/sample_loader.hpp"
#include "display/plot_window.hpp"
#include "display/rasterizer.hpp"
#include "input/sample_reader.hpp"
#include "process/error_context.hpp"
#include "process/program_end.hpp"
#include "process/start_up.hpp"

namespace sigdots {
namespace {

constexpr std::string_view sample_file_name = "sigdots.txt";
constexpr std::int32_t sample_file_number = 1;
constexpr std::string_view module_name = "sigdots";

// The source lines that a failure report names for the three tested steps.
constexpr int open_sample_file_line = 8;
constexpr int close_sample_file_line = 14;
constexpr int open_plot_window_line = 16;

// Static storage: the table lives for the whole run and is drawn from after
// loading; 40 kB would be a lot for the main stack.
loaded_samples samples;

}  // namespace

void run_main_sequence() {
  start_up();
  if (open_for_reading(sample_file_name, sample_file_number) != no_error) {
    report_failure(open_sample_file_line, module_name);
  }
  load_samples(samples, sample_file_number);
  if (close_file(sample_file_number) != no_error) {
    report_failure(close_sample_file_line, module_name);
  }
  if (open_plot_window() != no_error) report_failure(open_plot_window_line, module_name);
  draw_grid(plot_window_screen());
  plot_samples(plot_window_screen(), samples.sample_count, samples.table);
  wait_for_key();
  end_program(no_error);
}

}  // namespace sigdots
