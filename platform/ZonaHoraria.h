#pragma once
// The local time zone read once per process.

namespace Plataforma {

// While TZ is unset, glibc reads /etc/localtime again at every local-time conversion (a long
// read of dates pays it per value). When TZ is unset and the file exists, names it in TZ
// (":/etc/localtime", which Qt also takes as "the system zone") so that it is read once.
// Call at the very start of main, before any thread starts and before any time conversion.
void LeerZonaHorariaUnaVez();

}  // namespace Plataforma
