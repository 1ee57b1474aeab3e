#include "app/main_sequence.hpp"

// Arguments are ignored: the program has no settings.
int main() { sigdots::run_main_sequence(); }
