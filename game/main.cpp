// The game. It takes no command line and reads its pictures from the
// current directory.
#include "game/flow.h"

int main() { return skylance::run_program(); }
