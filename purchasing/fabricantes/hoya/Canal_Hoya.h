#pragma once
// Hoya's channel: each sale of the order becomes a new order in Hoyalog's Access database, then
// Hoyalog is started.
namespace CanalHoya {
// Hoyalog started without waiting when it is in its folder ([HOYALOG] Directorio).
void AbrirPrograma();
// Registers the channel under Hoya's supplier key.
void Registrar();
}  // namespace CanalHoya
