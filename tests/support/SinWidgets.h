#pragma once
// For the programs that check a window-free library: whether any Qt Widgets library is mapped
// into this process, and a tally of what failed.
#include <link.h>

#include <cstdio>
#include <cstring>

namespace sin_widgets {
inline int fallos = 0;
inline void Comprobar(bool ok, const char* que) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", que);
    ++fallos;
  }
}
inline int BuscarWidgets(dl_phdr_info* info, size_t, void* hay) {
  if (info->dlpi_name && std::strstr(info->dlpi_name, "libQt6Widgets")) *static_cast<bool*>(hay) = true;
  return 0;
}
// After the checks: no Widgets library loaded; prints `exito` and returns 0 when all passed.
inline int Terminar(const char* exito) {
  bool widgets = false;
  dl_iterate_phdr(&BuscarWidgets, &widgets);
  Comprobar(!widgets, "no Qt Widgets library is loaded");
  if (!fallos) std::puts(exito);
  return fallos ? 1 : 0;
}
}  // namespace sin_widgets
