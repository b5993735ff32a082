// The minimal host as a plugin: a program that knows nothing of pelo loads the plugin
// named on its command line, which brings pelo with it, and runs its host.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto* run = plugin ? reinterpret_cast<int (*)()>(dlsym(plugin, "RunHost")) : nullptr;
  if (!run) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  int status = run();
  dlclose(plugin);
  return status;
}
