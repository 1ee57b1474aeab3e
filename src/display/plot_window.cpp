#include "display/plot_window.hpp"
// placeholder, replaced by the plot window work
namespace sigdots {
namespace { plot_screen the_screen; }
plot_screen& plot_window_screen() { return the_screen; }
error_number open_plot_window() { return set_error_number(illegal_function_call); }
void wait_for_key() {}
void close_plot_window() {}
}  // namespace sigdots
