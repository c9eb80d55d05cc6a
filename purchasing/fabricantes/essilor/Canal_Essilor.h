#pragma once
// Essilor's channel: "Opsys.bus" written into the OPSYS folder and "Opsys.exe" started with "/i".
namespace CanalEssilor {
// The order window's check before the send: OPSYS takes any lines.
inline bool ComprobarLentes() { return true; }
// Registers the channel under Essilor's supplier key.
void Registrar();
}  // namespace CanalEssilor
