// The minimal host as a program.
extern "C" int RunHost();

int main() { return RunHost(); }
