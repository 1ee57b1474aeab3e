#pragma once

// Standard error, the one place the failure report goes. The window
// facility's libraries write their own complaints straight to it while the
// display starts, so it is muted for that time; the report must still reach
// the real one, whichever thread writes it and whenever a fault comes.

namespace sigdots {

// Start-up's, before any other thread exists: keeps a copy of standard
// error for the reports, in place of any made before.
void save_standard_error();

// The descriptor that a failure report is written to: the copy of standard
// error, or standard error itself when there is none. Async-signal-safe.
int report_descriptor();

// For as long as it lives, standard error leads to /dev/null. When standard
// error is closed it is held open all the same, so that no descriptor the
// libraries open meanwhile can become descriptor 2 and receive their text.
class standard_error_muted {
 public:
  standard_error_muted();
  ~standard_error_muted();
  standard_error_muted(const standard_error_muted&) = delete;
  standard_error_muted& operator=(const standard_error_muted&) = delete;

 private:
  bool muted_ = false;
};

}  // namespace sigdots
