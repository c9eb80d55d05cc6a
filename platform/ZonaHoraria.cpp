#include "platform/ZonaHoraria.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace Plataforma {

void LeerZonaHorariaUnaVez() {
  if (std::getenv("TZ") != nullptr) return;  // the user's own choice stays
  if (::access("/etc/localtime", R_OK) != 0) return;
  ::setenv("TZ", ":/etc/localtime", 0);
  ::tzset();
}

}  // namespace Plataforma
