#pragma once
// Prats' channel: the import line written into Prats Online's import file and "OnLine.exe"
// started with "/IMPORTAR" (a running program cannot be told from here).
class TClientDataSet;

namespace CanalPrats {
// The order window's check before the send: the two lenses of one glasses job, each with its
// diameter; warns when it refuses.
bool ComprobarLentes(TClientDataSet& lineas);
// Prats Online started without waiting when it is in its folder ([PRATS Online] Directorio).
void AbrirPrograma();
// Registers the channel under Prats' supplier key.
void Registrar();
}  // namespace CanalPrats
